// Mapping between the diagram lists and the layered layout engine: the request it is given and how its
// answer is laid onto the lists. No engine and no React here.
import { findHandle, nodeKindOf } from '../kinds';
import type { Side } from '../drawing/geometry';

/** The parts of a node record the layout reads or writes; other keys are carried along untouched. */
export interface LayoutNode {
  id: string;
  type?: string;
  position: { x: number; y: number };
  measured?: { width?: number; height?: number };
}

/** The parts of a connection record the layout reads or writes. */
export interface LayoutEdge {
  id: string;
  source: string;
  target: string;
  type?: string;
  sourceHandle?: string | null;
  targetHandle?: string | null;
}

export interface LayoutPort {
  id: string;
  /** Where the port sits on its node, about its handle. */
  x: number;
  y: number;
  width: 0;
  height: 0;
  layoutOptions: Record<string, string>;
}

export interface LayoutChild {
  id: string;
  width: number;
  height: number;
  layoutOptions?: Record<string, string>;
  ports?: LayoutPort[];
}

export interface LayoutRequest {
  id: 'root';
  layoutOptions: Record<string, string>;
  children: LayoutChild[];
  edges: { id: string; sources: [string]; targets: [string] }[];
}

export const LAYOUT_OPTIONS: Readonly<Record<string, string>> = Object.freeze({
  'elk.algorithm': 'layered',
  'elk.direction': 'DOWN',
  'elk.spacing.nodeNode': '60',
  'elk.layered.spacing.nodeNodeBetweenLayers': '80',
  // Square routes that go round the nodes; each is kept in its connection's data and drawn through.
  'elk.layered.edgeRouting': 'ORTHOGONAL',
  'elk.layered.spacing.edgeNodeBetweenLayers': '20',
  // Balanced alignment puts a node with several predecessors (the End of a branched chart) between them
  // rather than under one of them.
  'elk.layered.nodePlacement.strategy': 'BRANDES_KOEPF',
  'elk.layered.nodePlacement.bk.fixedAlignment': 'BALANCED',
});

function finite(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** The size the engine places a node with, as its kind decides from the last measured size. */
export function layoutSize(node: LayoutNode): { width: number; height: number } {
  return nodeKindOf(node.type).layoutSize(node.measured);
}

const PORT_SIDE: Record<Side, string> = { top: 'NORTH', bottom: 'SOUTH', left: 'WEST', right: 'EAST' };
const SIDE_ORDER: readonly Side[] = ['top', 'right', 'bottom', 'left'];

/** The engine's name of connection end `index` on `side` of node `nodeId` (the node id last, so ids of any form stay apart). */
export function portId(nodeId: string, side: Side, index = 0): string {
  return `port:${side}:${index}:${nodeId}`;
}

/** Options of a node with ports: each stays on its side (the engine spreads a side's ports along it). */
const PORT_NODE_OPTIONS: Readonly<Record<string, string>> = Object.freeze({
  'org.eclipse.elk.portConstraints': 'FIXED_SIDE',
});

/** Distance between the ends of two connections meeting one side of a node, so their arrowheads stand apart. */
export const END_SPREAD = 16;

/** Offsets along a side of `length` for `count` ends, centred on the side's middle (its handle). */
function spread(count: number, length: number): number[] {
  const step = count > 1 ? Math.min(END_SPREAD, (length * 0.6) / (count - 1)) : 0;
  return Array.from({ length: count }, (_, i) => (i - (count - 1) / 2) * step);
}

interface EndOnSide {
  edge: number;
  role: 'source' | 'target';
  /** The other node's place along the side, which orders the ends so they need not cross. */
  along: number;
}

/**
 * The request: every node with its size, every connection between ports at the handles it uses. Each
 * connection end has a port of its own on its handle's side (its place there, about the handle, is a hint;
 * the engine spreads a side's ports along it), so the engine keeps a branch leaving the left point on the
 * left and arrowheads meeting one side never stack. A connection end whose node or handle is unknown is
 * given as the node itself.
 */
export function buildLayoutRequest(nodes: readonly LayoutNode[], edges: readonly LayoutEdge[]): LayoutRequest {
  const byId = new Map(nodes.map((node) => [node.id, node]));
  const ends = new Map<string, Map<Side, EndOnSide[]>>();
  const requestEdges = edges.map((edge) => ({
    id: edge.id,
    sources: [edge.source] as [string],
    targets: [edge.target] as [string],
  }));
  edges.forEach((edge, index) => {
    for (const role of ['source', 'target'] as const) {
      const nodeId = role === 'source' ? edge.source : edge.target;
      const node = byId.get(nodeId);
      const handle = role === 'source' ? edge.sourceHandle : edge.targetHandle;
      const def = node && findHandle(node.type, role, typeof handle === 'string' ? handle : null);
      if (!def) continue;
      const other = byId.get(role === 'source' ? edge.target : edge.source)?.position;
      const horizontal = def.side === 'top' || def.side === 'bottom';
      const along = other ? (horizontal ? other.x : other.y) : 0;
      let sides = ends.get(nodeId);
      if (!sides) ends.set(nodeId, (sides = new Map()));
      const list = sides.get(def.side) ?? [];
      list.push({ edge: index, role, along: Number.isFinite(along) ? along : 0 });
      sides.set(def.side, list);
    }
  });
  const children = nodes.map((node) => {
    const size = layoutSize(node);
    const child: LayoutChild = { id: node.id, ...size };
    const sides = ends.get(node.id);
    if (!sides) return child;
    child.layoutOptions = { ...PORT_NODE_OPTIONS };
    child.ports = [];
    for (const side of SIDE_ORDER) {
      const list = sides.get(side);
      if (!list) continue;
      list.sort((a, b) => a.along - b.along);
      const horizontal = side === 'top' || side === 'bottom';
      const offsets = spread(list.length, horizontal ? size.width : size.height);
      list.forEach((end, i) => {
        const id = portId(node.id, side, i);
        const x = horizontal ? size.width / 2 + offsets[i]! : side === 'left' ? 0 : size.width;
        const y = horizontal ? (side === 'top' ? 0 : size.height) : size.height / 2 + offsets[i]!;
        child.ports!.push({
          id,
          x,
          y,
          width: 0,
          height: 0,
          layoutOptions: {
            'org.eclipse.elk.port.side': PORT_SIDE[side],
            'org.eclipse.elk.layered.allowNonFlowPortsToSwitchSides': 'false',
          },
        });
        const request = requestEdges[end.edge]!;
        if (end.role === 'source') request.sources = [id];
        else request.targets = [id];
      });
    }
    return child;
  });
  return { id: 'root', layoutOptions: { ...LAYOUT_OPTIONS }, children, edges: requestEdges };
}

/** The route of every connection the answer drew: its start, bend and end points. */
export function answerRoutes(answer: unknown): Map<string, { x: number; y: number }[]> {
  const routes = new Map<string, { x: number; y: number }[]>();
  const edges = (answer as { edges?: unknown } | null | undefined)?.edges;
  if (!Array.isArray(edges)) return routes;
  const point = (p: unknown) => {
    const { x, y } = (p ?? {}) as { x?: unknown; y?: unknown };
    return finite(x) && finite(y) ? { x, y } : null;
  };
  for (const edge of edges) {
    const { id, sections } = (edge ?? {}) as { id?: unknown; sections?: unknown };
    if (typeof id !== 'string' || !Array.isArray(sections) || sections.length !== 1) continue;
    const section = sections[0] as { startPoint?: unknown; endPoint?: unknown; bendPoints?: unknown };
    const bends = Array.isArray(section.bendPoints) ? section.bendPoints.map(point) : [];
    const points = [point(section.startPoint), ...bends, point(section.endPoint)];
    if (points.every((p) => p !== null)) routes.set(id, points as { x: number; y: number }[]);
  }
  return routes;
}

/** Positions by node id from the engine's answer; a missing or non-numeric coordinate counts as 0. */
export function answerPositions(answer: unknown): Map<string, { x: number; y: number }> {
  const positions = new Map<string, { x: number; y: number }>();
  const children = (answer as { children?: unknown } | null | undefined)?.children;
  if (!Array.isArray(children)) return positions;
  for (const child of children) {
    if (!child || typeof child !== 'object') continue;
    const { id, x, y } = child as { id?: unknown; x?: unknown; y?: unknown };
    if (typeof id !== 'string') continue;
    positions.set(id, { x: finite(x) ? x : 0, y: finite(y) ? y : 0 });
  }
  return positions;
}

/**
 * Moves the nodes the answer placed; nodes it does not know (added while the engine ran) keep theirs.
 * Returns a new list whose untouched records (also those already in place) are the same objects, so
 * the canvas redraws only what moved.
 */
export function applyLayoutPositions<N extends LayoutNode>(nodes: readonly N[], answer: unknown): N[] {
  const positions = answerPositions(answer);
  return nodes.map((node) => {
    const position = positions.get(node.id);
    if (!position || (Object.is(node.position?.x, position.x) && Object.is(node.position?.y, position.y))) return node;
    return { ...node, position };
  });
}

/**
 * Every connection gets the editor's own drawing after a layout, including ones made meanwhile, and the
 * route the answer gave it in `data.points` (none for one the answer did not route); one that has both
 * already stays the same object.
 */
export function makeEdgesEditable<E extends LayoutEdge & { data?: unknown }>(
  edges: readonly E[],
  answer?: unknown,
): E[] {
  const routes = answerRoutes(answer);
  return edges.map((edge) => editableEdge(edge, routes));
}

/** One connection as `makeEdgesEditable` gives it, with the answer's routes read once (`answerRoutes`). */
export function editableEdge<E extends LayoutEdge & { data?: unknown }>(
  edge: E,
  routes: ReadonlyMap<string, { x: number; y: number }[]>,
): E {
  const route = routes.get(edge.id);
  const data = (edge.data && typeof edge.data === 'object' && !Array.isArray(edge.data) ? edge.data : {}) as Record<
    string,
    unknown
  >;
  let next = edge.type === 'editable' ? edge : { ...edge, type: 'editable' };
  if (route) next = { ...next, data: { ...data, points: route } };
  else if ('points' in data) {
    const { points: _points, ...rest } = data;
    next = { ...next, data: rest };
  }
  return next;
}

/**
 * A small chart of every kind, with branches, side points and a loop back: laid out once after start-up so
 * that the engine's code is compiled before the user's first layout, which then costs only its own work.
 */
export function warmUpRequest(): LayoutRequest {
  const types = ['input', 'default', 'condition', 'default', 'default', 'condition', 'default', 'output'];
  const nodes: LayoutNode[] = [];
  const edges: LayoutEdge[] = [];
  for (let i = 0; i < 32; i++) {
    nodes.push({ id: `w${i}`, type: types[i % types.length], position: { x: 0, y: 0 } });
    if (i > 0) edges.push({ id: `w${i - 1}-${i}`, source: `w${i - 1}`, target: `w${i}` });
    if (i % 8 === 2 && i + 3 < 32) {
      edges.push({ id: `w${i}-r`, source: `w${i}`, target: `w${i + 3}`, sourceHandle: 'right-out' });
      edges.push({ id: `w${i}-l`, source: `w${i + 4}`, target: `w${i}`, targetHandle: 'right-in' });
    }
  }
  return buildLayoutRequest(nodes, edges);
}
