// A laid-out connection's drawing: through its stored route, corners rounded, its ends moved onto the
// handles' attach points along the side they leave and enter by (so the line stays square to the side).
// A line leaving a left or right point starts on the point itself (the tip of a diamond), where the route
// begins: the dot there covers it on the canvas, and the picture shows no gap beside the shape.
import type { Point, Side } from '../../drawing/geometry';
import { roundedPolyline } from '../standard/orthogonal';
import type { RoutePoint } from '../../model/routes';

/** Radius of a routed connection's corners. */
export const ROUTE_CORNER_RADIUS = 8;

/** The end moved onto the attach point's line: across a top or bottom side only y changes, else only x. */
function onto(end: RoutePoint, attach: Point, side: Side): Point {
  return side === 'top' || side === 'bottom' ? { x: end.x, y: attach.y } : { x: attach.x, y: end.y };
}

/**
 * A route's end where it meets its node. On the handle's own line it moves onto the attach point (the dot
 * covers the rest); an end the layout spread along the side, away from the dot, keeps the layout's place
 * on the node's border, so the line touches the shape instead of stopping short of it.
 */
function settle(end: RoutePoint, attach: Point, side: Side): Point {
  const along = side === 'top' || side === 'bottom' ? end.x - attach.x : end.y - attach.y;
  return Math.abs(along) > SPREAD_TOLERANCE ? { x: end.x, y: end.y } : onto(end, attach, side);
}

/** How far along its side an end may lie from its handle and still sit by its dot (handles are at most 10 px). */
const SPREAD_TOLERANCE = 10;

/** The point halfway along the polyline. */
function halfway(points: readonly Point[]): Point {
  const lengths = points.slice(1).map((p, i) => Math.hypot(p.x - points[i]!.x, p.y - points[i]!.y));
  let left = lengths.reduce((a, b) => a + b, 0) / 2;
  for (let i = 0; i < lengths.length; i++) {
    const length = lengths[i]!;
    if (left <= length && length > 0) {
      const [a, b] = [points[i]!, points[i + 1]!];
      return { x: a.x + ((b.x - a.x) * left) / length, y: a.y + ((b.y - a.y) * left) / length };
    }
    left -= length;
  }
  return points[0]!;
}

export interface RoutedLine {
  path: string;
  label: Point;
  /** Where the line starts and ends, for the markers. */
  start: Point;
  end: Point;
}

export function routedLine(
  route: readonly RoutePoint[],
  source: Point,
  sourceSide: Side,
  target: Point,
  targetSide: Side,
): RoutedLine {
  const points: Point[] = route.map((p) => ({ x: p.x, y: p.y }));
  if (sourceSide === 'top' || sourceSide === 'bottom') points[0] = settle(points[0]!, source, sourceSide);
  points[points.length - 1] = settle(points[points.length - 1]!, target, targetSide);
  return {
    path: roundedPolyline(points, ROUTE_CORNER_RADIUS),
    label: halfway(points),
    start: points[0]!,
    end: points[points.length - 1]!,
  };
}
