// Orthogonal routing of the step and smooth-step connections. The library's `getSmoothStepPath` takes the
// same corners, but its path text differs (spacing, and zero-length arcs at the step's corners), so the
// canvas and the exported files keep this one.
import { SIDE_VECTOR, type Point, type RouteGeometry, type Side } from '../../drawing/geometry';

const OFFSET = 20;

type Axis = 'x' | 'y';
const other = (a: Axis): Axis => (a === 'x' ? 'y' : 'x');
const samePoint = (p: Point, q: Point) => p.x === q.x && p.y === q.y;

/** The corner points and label point of the route, before the corners are rounded. */
export function orthogonalPoints(
  source: Point,
  sourceSide: Side,
  target: Point,
  targetSide: Side,
): { points: Point[]; label: Point } {
  const ds = SIDE_VECTOR[sourceSide];
  const dt = SIDE_VECTOR[targetSide];
  const s1: Point = { x: source.x + OFFSET * ds.x, y: source.y + OFFSET * ds.y };
  const t1: Point = { x: target.x + OFFSET * dt.x, y: target.y + OFFSET * dt.y };

  const horizontal = sourceSide === 'left' || sourceSide === 'right';
  const a: Axis = horizontal ? 'x' : 'y';
  const b = other(a);
  const p = s1[a] < t1[a] ? 1 : -1;

  let corners: Point[];
  let label: Point;
  if (ds[a] * dt[a] === -1) {
    const cx = (s1.x + t1.x) / 2;
    const cy = (s1.y + t1.y) / 2;
    const alongX = (a === 'x') === (ds[a] === p);
    corners = alongX
      ? [
          { x: cx, y: s1.y },
          { x: cx, y: t1.y },
        ]
      : [
          { x: s1.x, y: cy },
          { x: t1.x, y: cy },
        ];
    label = { x: cx, y: cy };
  } else {
    const k1: Point = { x: s1.x, y: t1.y };
    const k2: Point = { x: t1.x, y: s1.y };
    let corner = a === 'x' ? (ds.x === p ? k2 : k1) : ds.y === p ? k1 : k2;
    if (sourceSide === targetSide) {
      const e = Math.abs(source[a] - target[a]);
      if (e <= OFFSET) {
        const r = Math.min(OFFSET - 1, OFFSET - e);
        if (ds[a] === p) s1[a] += s1[a] > source[a] ? -r : r;
        else t1[a] += t1[a] > target[a] ? -r : r;
      }
    } else {
      const same = ds[a] === dt[b];
      const greater = s1[b] > t1[b];
      const less = s1[b] < t1[b];
      if (
        (ds[a] === 1 && ((!same && greater) || (same && less))) ||
        (ds[a] !== 1 && ((!same && less) || (same && greater)))
      ) {
        corner = a === 'x' ? k1 : k2;
      }
    }
    corners = [corner];
    const m = corner;
    label =
      Math.max(Math.abs(s1.x - m.x), Math.abs(t1.x - m.x)) >= Math.max(Math.abs(s1.y - m.y), Math.abs(t1.y - m.y))
        ? { x: (s1.x + t1.x) / 2, y: m.y }
        : { x: m.x, y: (s1.y + t1.y) / 2 };
  }

  const points: Point[] = [source];
  if (!samePoint(s1, corners[0])) points.push(s1);
  points.push(...corners);
  if (!samePoint(t1, corners[corners.length - 1])) points.push(t1);
  points.push(target);
  return { points, label };
}

function towards(from: Point, to: Point, distance: number): Point {
  const length = Math.hypot(to.x - from.x, to.y - from.y);
  if (length === 0) return from;
  return { x: from.x + ((to.x - from.x) / length) * distance, y: from.y + ((to.y - from.y) / length) * distance };
}

/** Path through the points, every real corner cut by a quadratic arc of at most `radius`. */
export function roundedPolyline(points: Point[], radius: number): string {
  let path = `M${points[0].x},${points[0].y}`;
  for (let i = 1; i < points.length - 1; i++) {
    const [a, b, c] = [points[i - 1], points[i], points[i + 1]];
    const straight = (a.x === b.x && b.x === c.x) || (a.y === b.y && b.y === c.y);
    const r = Math.min(Math.hypot(b.x - a.x, b.y - a.y) / 2, Math.hypot(c.x - b.x, c.y - b.y) / 2, radius);
    if (straight || r <= 0) {
      path += ` L${b.x},${b.y}`;
      continue;
    }
    const before = towards(b, a, r);
    const after = towards(b, c, r);
    path += ` L${before.x},${before.y} Q${b.x},${b.y} ${after.x},${after.y}`;
  }
  const last = points[points.length - 1];
  return `${path} L${last.x},${last.y}`;
}

/** `step` (radius 0) and `smoothstep` (radius 5) routes. */
export function orthogonalRoute(
  source: Point,
  sourceSide: Side,
  target: Point,
  targetSide: Side,
  radius: number,
): RouteGeometry {
  const { points, label } = orthogonalPoints(source, sourceSide, target, targetSide);
  return { path: roundedPolyline(points, radius), label };
}
