// Routed connections: the bend points a layout stores in a connection's `data.points`, kept only while the
// nodes at both ends stay where the layout put them.
import type { EdgeList, FlowEdge, NodeChange, NodeList } from './records';
import { isRecord } from './records';

export interface RoutePoint {
  x: number;
  y: number;
}

/** The stored route of a connection: at least two points with finite coordinates, otherwise none. */
export function routePoints(edge: { data?: unknown }): RoutePoint[] | null {
  const data = edge.data;
  if (!isRecord(data) || !Array.isArray(data.points) || data.points.length < 2) return null;
  const points: RoutePoint[] = [];
  for (const p of data.points) {
    if (!isRecord(p) || typeof p.x !== 'number' || typeof p.y !== 'number') return null;
    if (!Number.isFinite(p.x) || !Number.isFinite(p.y)) return null;
    points.push({ x: p.x, y: p.y });
  }
  return points;
}

/** The connection without its route (the same object when it has none). */
export function withoutRoute<E extends FlowEdge>(edge: E): E {
  if (!isRecord(edge.data) || !('points' in edge.data)) return edge;
  const { points: _points, ...data } = edge.data;
  return { ...edge, data };
}

/**
 * The connections after nodes moved: those touching a node whose position changes lose their route and
 * go back to their kind's drawing. Untouched connections (and the list, when none changes) stay the same.
 */
export function dropRoutesOfMoved(nodes: NodeList, edges: EdgeList, changes: readonly NodeChange[]): EdgeList {
  // A drag moves a node every frame: a list whose connections keep no route at the moved nodes is
  // answered without walking it.
  const routed = routedEnds(edges);
  const moved = new Set<string>();
  for (const change of changes) {
    if (change.type !== 'position' || !change.position || !routed.has(change.id)) continue;
    const node = nodes.find((n) => n.id === change.id);
    if (node && node.position?.x === change.position.x && node.position?.y === change.position.y) continue;
    moved.add(change.id);
  }
  if (moved.size === 0) return edges;
  let changed = false;
  const next = edges.map((edge) => {
    if (!moved.has(edge.source) && !moved.has(edge.target)) return edge;
    const plain = withoutRoute(edge);
    if (plain !== edge) changed = true;
    return plain;
  });
  return changed ? next : edges;
}

const routedEndsOf = new WeakMap<EdgeList, ReadonlySet<string>>();

/** The nodes at either end of a connection that keeps a route (`data.points`, whatever it holds). */
function routedEnds(edges: EdgeList): ReadonlySet<string> {
  let ends = routedEndsOf.get(edges);
  if (!ends) {
    const found = new Set<string>();
    for (const edge of edges) {
      if (withoutRoute(edge) === edge) continue;
      found.add(edge.source);
      found.add(edge.target);
    }
    ends = found;
    routedEndsOf.set(edges, ends);
  }
  return ends;
}
