// Find: which nodes and connections hold a text in their label, in the order Next walks them, and
// where one of them is on the canvas.
import type { Viewport } from '../drawing/port';
import type { FlowEdge, FlowNode, Selection, XY } from '../model/records';

/** Lower case in every script; labels that are not text match nothing. */
function folded(value: unknown): string {
  return typeof value === 'string' ? value.toLocaleLowerCase() : '';
}

/**
 * Every node, then every connection, whose label contains `query` (case-insensitive), in list order.
 * An empty or blank query matches nothing.
 */
export function findMatches(nodes: readonly FlowNode[], edges: readonly FlowEdge[], query: string): Selection[] {
  const wanted = query.trim().toLocaleLowerCase();
  if (wanted === '') return [];
  const out: Selection[] = [];
  for (const n of nodes) if (folded(n.data?.label).includes(wanted)) out.push({ type: 'node', id: n.id });
  for (const e of edges) if (folded(e.label).includes(wanted)) out.push({ type: 'edge', id: e.id });
  return out;
}

/** The match after (`step` 1) or before (`step` -1) `index`, going round at either end. */
export function stepMatch(index: number, count: number, step: 1 | -1): number {
  if (count === 0) return -1;
  if (index < 0) return step === 1 ? 0 : count - 1;
  return (index + step + count) % count;
}

function nodeCentre(node: FlowNode): XY {
  const w = node.measured?.width ?? 0;
  const h = node.measured?.height ?? 0;
  return { x: node.position.x + w / 2, y: node.position.y + h / 2 };
}

/** The canvas point of a match: a node's centre, or the middle between a connection's two nodes. */
export function matchCentre(nodes: readonly FlowNode[], edges: readonly FlowEdge[], match: Selection): XY | null {
  const byId = (id: string) => nodes.find((n) => n.id === id);
  if (match.type === 'node') {
    const node = byId(match.id);
    return node ? nodeCentre(node) : null;
  }
  const edge = edges.find((e) => e.id === match.id);
  const a = edge && byId(edge.source);
  const b = edge && byId(edge.target);
  if (!a || !b) return null;
  const [p, q] = [nodeCentre(a), nodeCentre(b)];
  return { x: (p.x + q.x) / 2, y: (p.y + q.y) / 2 };
}

/** The view that puts `point` in the middle of a visible area of `width` × `height`, at `zoom`. */
export function centredViewport(point: XY, zoom: number, width: number, height: number): Viewport {
  return { x: width / 2 - point.x * zoom, y: height / 2 - point.y * zoom, zoom };
}
