// Connections entering one point side by side: their ends spread along the node's side, so their
// arrowheads do not lie exactly on top of each other. The canvas and the export spread them alike.
import type { Point, Side } from './geometry';

/** Distance between the ends of connections that enter the same point. */
export const SPREAD_STEP = 10;

interface EdgeTarget {
  id: string;
  target: string;
  targetHandle?: string | null;
}

/**
 * How far each connection's end moves along its side, by connection id: connections entering one
 * point (node and point id, a missing id being the point without one) are centred on it in list order.
 * A connection alone on its point is not listed.
 */
export function arrowSpread(edges: readonly EdgeTarget[]): Map<string, number> {
  const groups = new Map<string, string[]>();
  for (const edge of edges) {
    const key = JSON.stringify([edge.target, edge.targetHandle ?? null]);
    const group = groups.get(key);
    if (group) group.push(edge.id);
    else groups.set(key, [edge.id]);
  }
  const out = new Map<string, number>();
  for (const ids of groups.values()) {
    if (ids.length < 2) continue;
    ids.forEach((id, i) => out.set(id, (i - (ids.length - 1) / 2) * SPREAD_STEP));
  }
  return out;
}

/** The end moved along its side by `offset`. */
export function spreadPoint(point: Point, side: Side, offset: number): Point {
  if (offset === 0) return point;
  return side === 'top' || side === 'bottom'
    ? { x: point.x + offset, y: point.y }
    : { x: point.x, y: point.y + offset };
}
