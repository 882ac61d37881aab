// Where a connection dropped on a node's body lands: the handle of the wanted role nearest to the drop
// point, a free one when the node has one.
import { handleCentre, handleInUse, type EdgeEnds, type HandleDef, type HandleRole } from '../drawing/handles';
import { nodeKindOf } from '../kinds';
import type { Point } from '../drawing/geometry';

export interface NodeBoxAt {
  id: string;
  type: unknown;
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The node's handle of `role` nearest to `point` (canvas coordinates), preferring handles no connection uses. */
export function nearestHandle(
  node: NodeBoxAt,
  role: HandleRole,
  point: Point,
  edges: readonly EdgeEnds[],
): HandleDef | null {
  const kind = nodeKindOf(node.type);
  const candidates = kind.handles.filter((h) => h.role === role);
  if (candidates.length === 0) return null;
  const free = candidates.filter((h) => !handleInUse(edges, node.id, h));
  const pool = free.length > 0 ? free : candidates;
  let best: HandleDef | null = null;
  let bestDistance = Infinity;
  for (const handle of pool) {
    const c = handleCentre(handle.side, node.width, node.height, kind.anchor?.(handle.side, node.width, node.height));
    const d = Math.hypot(node.x + c.x - point.x, node.y + c.y - point.y);
    if (d < bestDistance) [best, bestDistance] = [handle, d];
  }
  return best;
}
