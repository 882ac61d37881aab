// Plain geometry shared by the canvas drawings: points, sides and the editor's connection curve.

export interface Point {
  x: number;
  y: number;
}

export type Side = 'top' | 'bottom' | 'left' | 'right';

export const SIDE_VECTOR: Record<Side, Point> = {
  left: { x: -1, y: 0 },
  right: { x: 1, y: 0 },
  top: { x: 0, y: -1 },
  bottom: { x: 0, y: 1 },
};

/** Reach of a control point: half the distance ahead of the side, a loop of 6.25·√d behind it. */
export function controlReach(d: number): number {
  return d >= 0 ? d / 2 : 0.25 * 25 * Math.sqrt(-d);
}

/** Control point for the end point `p` on side `side`, the other end being `q`. */
export function controlPoint(p: Point, side: Side, q: Point): Point {
  switch (side) {
    case 'left':
      return { x: p.x - controlReach(p.x - q.x), y: p.y };
    case 'right':
      return { x: p.x + controlReach(q.x - p.x), y: p.y };
    case 'top':
      return { x: p.x, y: p.y - controlReach(p.y - q.y) };
    case 'bottom':
      return { x: p.x, y: p.y + controlReach(q.y - p.y) };
  }
}

export interface CurveGeometry {
  path: string;
  c1: Point;
  c2: Point;
  label: Point;
}

/** Cubic Bézier point at t = 0.5. */
function bezierMiddle(s: Point, c1: Point, c2: Point, t: Point): Point {
  return {
    x: 0.125 * s.x + 0.375 * c1.x + 0.375 * c2.x + 0.125 * t.x,
    y: 0.125 * s.y + 0.375 * c1.y + 0.375 * c2.y + 0.125 * t.y,
  };
}

function cubicPath(s: Point, c1: Point, c2: Point, t: Point): string {
  return `M${s.x},${s.y} C${c1.x},${c1.y} ${c2.x},${c2.y} ${t.x},${t.y}`;
}

/** The connection curve from `source` (leaving on `sourceSide`) to `target` (entering on `targetSide`). */
export function connectionCurve(source: Point, sourceSide: Side, target: Point, targetSide: Side): CurveGeometry {
  const c1 = controlPoint(source, sourceSide, target);
  const c2 = controlPoint(target, targetSide, source);
  return { path: cubicPath(source, c1, c2, target), c1, c2, label: bezierMiddle(source, c1, c2, target) };
}

/** The simple curve: each control point halfway between the ends along its side's axis. */
export function simpleCurve(source: Point, sourceSide: Side, target: Point, targetSide: Side): CurveGeometry {
  const halfway = (p: Point, side: Side, q: Point): Point =>
    side === 'left' || side === 'right' ? { x: (p.x + q.x) / 2, y: p.y } : { x: p.x, y: (p.y + q.y) / 2 };
  const c1 = halfway(source, sourceSide, target);
  const c2 = halfway(target, targetSide, source);
  return { path: cubicPath(source, c1, c2, target), c1, c2, label: bezierMiddle(source, c1, c2, target) };
}

export interface RouteGeometry {
  path: string;
  label: Point;
}

export function straightLine(source: Point, target: Point): RouteGeometry {
  return {
    path: `M${source.x},${source.y} L${target.x},${target.y}`,
    label: { x: (source.x + target.x) / 2, y: (source.y + target.y) / 2 },
  };
}
