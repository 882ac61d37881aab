// Editing the chart from the keyboard: which node lies in an arrow's direction, growing the chart by one
// node in a direction, and connecting two nodes with the points layout would pick. Plain functions on the
// lists; the commands apply their results as one step of the document.
import { findHandle, handlesOf, nodeKindOf, type NodeCreation } from '../kinds';
import { newConnectionLabel } from '../kinds/condition/branches';
import { DIAMOND_BASE } from '../kinds/condition/geometry';
import { connect, createNodeAt } from '../model/diagram';
import { freeSpot, type Box, type Point } from '../model/placement';
import type { EdgeList, FlowEdge, FlowNode, NewConnection, NodeList } from '../model/records';
import type { Side } from '../drawing/geometry';

export type Direction = 'up' | 'down' | 'left' | 'right';

export const ARROW_DIRECTIONS: Readonly<Record<string, Direction>> = {
  ArrowUp: 'up',
  ArrowDown: 'down',
  ArrowLeft: 'left',
  ArrowRight: 'right',
};

const UNIT: Record<Direction, Point> = {
  up: { x: 0, y: -1 },
  down: { x: 0, y: 1 },
  left: { x: -1, y: 0 },
  right: { x: 1, y: 0 },
};
const OPPOSITE: Record<Direction, Side> = { up: 'bottom', down: 'top', left: 'right', right: 'left' };
const SIDE: Record<Direction, Side> = { up: 'top', down: 'bottom', left: 'left', right: 'right' };

/** The gap a grown node leaves to the one it grew from, beyond the node's own size. */
export const GROW_GAP = 60;

/** The size a node of `type` is drawn at before the canvas has measured it (one line of text). */
export function drawnSizeOf(type: unknown): { width: number; height: number } {
  const kind = nodeKindOf(type);
  if (kind.creation) return { ...kind.creation.size };
  return kind.type === 'condition' ? { ...DIAMOND_BASE } : { width: 150, height: 48 };
}

/** The node's box: its position and its measured size (or the size it will be drawn at). */
export function nodeBox(node: FlowNode): Box {
  const size = drawnSizeOf(node.type);
  const w = node.measured?.width;
  const h = node.measured?.height;
  return {
    x: node.position?.x ?? 0,
    y: node.position?.y ?? 0,
    width: typeof w === 'number' && w > 0 ? w : size.width,
    height: typeof h === 'number' && h > 0 ? h : size.height,
  };
}

export function centreOf(box: Box): Point {
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/**
 * The node whose centre lies nearest to `from` within the 90° cone around `direction` (45° either side;
 * the cone's edges count), and no farther along the direction than `reach` when given. Ties go to the one nearer the
 * direction's axis, then to the earlier in the list.
 */
export function nearestInDirection(
  nodes: NodeList,
  from: Point,
  direction: Direction,
  options: { except?: ReadonlySet<string>; reach?: number } = {},
): FlowNode | undefined {
  const unit = UNIT[direction];
  let best: { node: FlowNode; distance: number; across: number } | undefined;
  for (const node of nodes) {
    if (options.except?.has(node.id) || node.hidden === true) continue;
    const c = centreOf(nodeBox(node));
    const dx = c.x - from.x;
    const dy = c.y - from.y;
    const along = dx * unit.x + dy * unit.y;
    const across = Math.abs(dx * unit.y - dy * unit.x);
    if (along <= 0 || across > along) continue;
    const distance = Math.hypot(dx, dy);
    if (options.reach !== undefined && along > options.reach) continue;
    if (!best || distance < best.distance || (distance === best.distance && across < best.across)) {
      best = { node, distance, across };
    }
  }
  return best?.node;
}

/** The node whose centre is nearest to `point`, in any direction. */
export function nearestTo(nodes: NodeList, point: Point): FlowNode | undefined {
  let best: { node: FlowNode; distance: number } | undefined;
  for (const node of nodes) {
    if (node.hidden === true) continue;
    const c = centreOf(nodeBox(node));
    const distance = Math.hypot(c.x - point.x, c.y - point.y);
    if (!best || distance < best.distance) best = { node, distance };
  }
  return best?.node;
}

/** How far one step of growth reaches from `box` in `direction`: the node's size that way plus the gap. */
export function growStep(box: Box, direction: Direction): number {
  return (direction === 'up' || direction === 'down' ? box.height : box.width) + GROW_GAP;
}

function handleOn(node: FlowNode, role: 'source' | 'target', side: Side): string | null | undefined {
  const found = handlesOf(node.type).find((h) => h.role === role && h.side === side);
  return found ? found.id : undefined;
}

/**
 * The two ends of a connection between `from` and `to` that leaves `from` on its side facing `direction`
 * and enters `to` on the side facing back. A node without an exit that way (nothing leaves a step at its
 * top) is entered there instead, from the other node's facing side; null when neither way exists.
 */
export function facingConnection(from: FlowNode, to: FlowNode, direction: Direction): NewConnection | null {
  const out = handleOn(from, 'source', SIDE[direction]);
  const into = handleOn(to, 'target', OPPOSITE[direction]);
  if (out !== undefined && into !== undefined) {
    return { source: from.id, sourceHandle: out, target: to.id, targetHandle: into };
  }
  const back = handleOn(to, 'source', OPPOSITE[direction]);
  const entry = handleOn(from, 'target', SIDE[direction]);
  if (back !== undefined && entry !== undefined) {
    return { source: to.id, sourceHandle: back, target: from.id, targetHandle: entry };
  }
  return null;
}

/**
 * The points layout would pick from `source` to `target`: bottom to top, except that a decision whose
 * target lies more to its left or right than below or above it leaves from that side.
 */
export function layoutConnection(source: FlowNode, target: FlowNode): NewConnection {
  const from = centreOf(nodeBox(source));
  const to = centreOf(nodeBox(target));
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const sideways = Math.abs(dx) > Math.abs(dy);
  const sourceSide: Side =
    nodeKindOf(source.type).type === 'condition' && sideways ? (dx < 0 ? 'left' : 'right') : 'bottom';
  const out = handleOn(source, 'source', sourceSide) ?? findHandle(source.type, 'source', undefined)?.id ?? null;
  const into = findHandle(target.type, 'target', undefined)?.id ?? null;
  return { source: source.id, sourceHandle: out, target: target.id, targetHandle: into };
}

/** Adds a drawn connection with the branch label of a decision's side; the same list when it exists already. */
export function connectWithBranch(nodes: NodeList, edges: EdgeList, conn: NewConnection): EdgeList {
  const next = connect(edges, conn);
  if (next === edges) return edges;
  const source = nodes.find((n) => n.id === conn.source);
  const label = newConnectionLabel(undefined, source, conn.sourceHandle);
  if (label === undefined) return next;
  const added = next[next.length - 1] as FlowEdge;
  return [...next.slice(0, -1), { ...added, label }];
}

/** Leaves exactly the node `id` selected, and no connection. */
export function selectOnly(nodes: NodeList, edges: EdgeList, id: string): { nodes: NodeList; edges: EdgeList } {
  return {
    nodes: nodes.map((n) => ((n.selected === true) === (n.id === id) ? n : { ...n, selected: n.id === id })),
    edges: edges.map((e) => (e.selected === true ? { ...e, selected: false } : e)),
  };
}

export interface Grown {
  nodes: NodeList;
  edges: EdgeList;
  nodeCounter: number;
  /** The node that was added, or the existing one that was connected to. */
  target: string;
  added: boolean;
}

/**
 * One step of growth from the node `fromId` towards `direction`. The nearest node lying that way within
 * two steps and not yet connected with this node (either way) is connected to; otherwise a node made from `creation` goes
 * one step away (to the nearest free spot), connected from the facing points. The target ends selected
 * alone. Null when the node is missing.
 */
export function growFrom(
  nodes: NodeList,
  edges: EdgeList,
  nodeCounter: number,
  fromId: string,
  direction: Direction,
  creation: NodeCreation,
): Grown | null {
  const from = nodes.find((n) => n.id === fromId);
  if (!from) return null;
  const box = nodeBox(from);
  const centre = centreOf(box);
  const step = growStep(box, direction);
  // Nodes already joined to this one either way are passed over: a second connection, or one straight
  // back (a loop of two), is not what a step onwards means.
  const joined = new Set([fromId]);
  for (const e of edges) {
    if (e.source === fromId) joined.add(e.target);
    if (e.target === fromId) joined.add(e.source);
  }
  const near = nearestInDirection(nodes, centre, direction, { except: joined, reach: 2 * step });
  if (near) {
    const conn = facingConnection(from, near, direction);
    const withEdge = conn ? connectWithBranch(nodes, edges, conn) : edges;
    const selected = selectOnly(nodes, withEdge, near.id);
    return { ...selected, nodeCounter, target: near.id, added: false };
  }
  const size = { ...creation.size };
  const unit = UNIT[direction];
  const wanted = { x: centre.x + unit.x * step, y: centre.y + unit.y * step };
  const at = freeSpot(wanted, size, nodes.map(nodeBox));
  const made = createNodeAt(nodes, nodeCounter, creation, at);
  const added = made.nodes[made.nodes.length - 1];
  const conn = facingConnection(from, added, direction);
  const withEdge = conn ? connectWithBranch(made.nodes, edges, conn) : edges;
  const selected = selectOnly(made.nodes, withEdge, added.id);
  return { ...selected, nodeCounter: made.nodeCounter, target: added.id, added: true };
}

/**
 * The selected nodes in the order they were selected: those of `before` still selected keep their
 * places, newly selected ones follow in list order.
 */
export function selectionOrder(before: readonly string[], nodes: NodeList): string[] {
  const selected = nodes.filter((n) => n.selected === true).map((n) => n.id);
  const now = new Set(selected);
  const kept = before.filter((id) => now.has(id));
  const known = new Set(kept);
  return [...kept, ...selected.filter((id) => !known.has(id))];
}
