// Plain geometry shared by the canvas drawings: points, sides and the editor's connection curve.
// The path functions come through the canvas library's React package (it re-exports `@xyflow/system`'s,
// and `@xyflow/system` is not a dependency of ours by name).
import { getBezierPath, getSimpleBezierPath, Position } from '@xyflow/react';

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

/** The point `distance` beyond `p`, outward from side `side`. */
export function beyondSide(p: Point, side: Side, distance: number): Point {
  const v = SIDE_VECTOR[side];
  return { x: p.x + v.x * distance, y: p.y + v.y * distance };
}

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

const POSITION: Record<Side, Position> = {
  top: Position.Top,
  bottom: Position.Bottom,
  left: Position.Left,
  right: Position.Right,
};

function libraryEnds(source: Point, sourceSide: Side, target: Point, targetSide: Side) {
  return {
    sourceX: source.x,
    sourceY: source.y,
    sourcePosition: POSITION[sourceSide],
    targetX: target.x,
    targetY: target.y,
    targetPosition: POSITION[targetSide],
  };
}

/**
 * The connection curve from `source` (leaving on `sourceSide`) to `target` (entering on `targetSide`): the
 * canvas library's Bézier (its path text and middle point are exactly ours); the control points, which it
 * does not return, from `controlPoint`.
 */
export function connectionCurve(source: Point, sourceSide: Side, target: Point, targetSide: Side): CurveGeometry {
  const [path, labelX, labelY] = getBezierPath(libraryEnds(source, sourceSide, target, targetSide));
  const c1 = controlPoint(source, sourceSide, target);
  const c2 = controlPoint(target, targetSide, source);
  return { path, c1, c2, label: { x: labelX, y: labelY } };
}

/**
 * The simple curve: each control point halfway between the ends along its side's axis. The library's
 * path and middle point; the control points, which it does not return, ours.
 */
export function simpleCurve(source: Point, sourceSide: Side, target: Point, targetSide: Side): CurveGeometry {
  const [path, labelX, labelY] = getSimpleBezierPath(libraryEnds(source, sourceSide, target, targetSide));
  const halfway = (p: Point, side: Side, q: Point): Point =>
    side === 'left' || side === 'right' ? { x: (p.x + q.x) / 2, y: p.y } : { x: p.x, y: (p.y + q.y) / 2 };
  return {
    path,
    c1: halfway(source, sourceSide, target),
    c2: halfway(target, targetSide, source),
    label: { x: labelX, y: labelY },
  };
}

export interface RouteGeometry {
  path: string;
  label: Point;
}

/**
 * Ours rather than the library's `getStraightPath`, whose path text is spaced differently
 * ("M x,yL x,y"); the canvas and the exported files keep the text they always had.
 */
export function straightLine(source: Point, target: Point): RouteGeometry {
  return {
    path: `M${source.x},${source.y} L${target.x},${target.y}`,
    label: { x: (source.x + target.x) / 2, y: (source.y + target.y) / 2 },
  };
}
