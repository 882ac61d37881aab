// The Layout command: request from the lists as they are, answer laid onto the lists as they are then,
// and a fit of the view a moment later.
import type { EdgeList, FlowEdge, FlowNode, NodeList } from '../model/records';
import { layoutInParts } from './components';
import type { LayoutEngine } from './layoutEngine';
import {
  answerPositions,
  answerRoutes,
  applyLayoutPositions,
  buildLayoutRequest,
  editableEdge,
  layoutSize,
  makeEdgesEditable,
} from './layoutRequest';

export const FIT_DELAY_MS = 50;
/**
 * Nodes in one slice when a layout is applied in slices: the canvas redraws what moved, and a few
 * thousand at once hold the page for most of a second. Small, so a frame takes as many as fit its time.
 */
export const LAYOUT_SLICE_NODES = 50;
/**
 * Nodes, or connections, in one slice of those out of view before and after: the canvas draws none of
 * them, but takes each changed record (about 25 µs), on top of the pass over every record each slice costs.
 */
export const LAYOUT_QUIET_SLICE = 200;

/** The lists as they are, to the lists with one slice of a change applied. */
export type ListsSlice = (lists: { nodes: NodeList; edges: EdgeList }) => { nodes: NodeList; edges: EdgeList };
export const FIT_OPTIONS = Object.freeze({ padding: 0.2, duration: 300 });

export interface AutoLayoutDeps {
  lists(): { nodes: NodeList; edges: EdgeList };
  replaceLists(nodes: FlowNode[], edges: FlowEdge[]): void;
  /**
   * Applies the slices one per frame as one change of the document (one step of the history), each to the
   * lists as they are then; resolves once all are applied. Without it the change is applied at once.
   */
  replaceListsInSlices?(slices: readonly ListsSlice[]): Promise<void>;
  engine: LayoutEngine;
  fitView(options: { padding: number; duration: number }): void;
  later(fn: () => void, ms: number): void;
  logError(prefix: string, error: unknown): void;
  /** Tells the user that the layout failed (a status message). */
  tellFailure(): void;
  /**
   * The part of the chart the canvas shows now (in the chart's coordinates), or null when not known.
   * With it, what moves out of view only goes in larger slices, as the canvas draws none of it.
   */
  visibleArea?(): ChartBox | null;
  /**
   * Which document the lists belong to. An answer that arrives after another document was opened or
   * made is dropped: its positions belong to the chart the user asked about, not to the one now shown.
   */
  generation?(): number;
}

export interface ChartBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Which nodes and connections the canvas draws before or after a layout moves them (`layoutSlices`). */
export interface ShownByMove {
  node(id: string): boolean;
  edge(id: string): boolean;
}

/** Finishes once positions and types are applied; an engine failure changes nothing, is logged and told. */
export async function autoLayout(deps: AutoLayoutDeps): Promise<void> {
  const { nodes, edges } = deps.lists();
  const asked = deps.generation?.();
  let answer: unknown;
  try {
    answer = await layoutInParts(deps.engine, buildLayoutRequest(nodes, edges));
  } catch (error) {
    if (deps.generation?.() !== asked) return;
    deps.logError('Layout failed:', error);
    deps.tellFailure();
    return;
  }
  if (deps.generation?.() !== asked) return;
  const current = deps.lists();
  const area = deps.visibleArea?.() ?? null;
  const slices = layoutSlices(answer, area ? shownByMove(current, answer, area) : undefined);
  if (slices.length > 1 && deps.replaceListsInSlices) await deps.replaceListsInSlices(slices);
  else {
    const now = deps.lists();
    deps.replaceLists(applyLayoutPositions(now.nodes, answer), makeEdgesEditable(now.edges, answer));
  }
  deps.later(() => deps.fitView({ ...FIT_OPTIONS }), FIT_DELAY_MS);
}

/**
 * The nodes that show where they are or where the answer puts them, and the connections with such a
 * node at an end: what a move redraws. A node's box is its place and the size it is drawn with.
 */
export function shownByMove(lists: { nodes: NodeList; edges: EdgeList }, answer: unknown, area: ChartBox): ShownByMove {
  const positions = answerPositions(answer);
  const shown = new Set<string>();
  for (const node of lists.nodes) {
    const { width, height } = layoutSize(node);
    const to = positions.get(node.id);
    if (overlaps(node.position.x, node.position.y, width, height, area)) shown.add(node.id);
    else if (to && overlaps(to.x, to.y, width, height, area)) shown.add(node.id);
  }
  const shownEdges = new Set<string>();
  for (const edge of lists.edges) if (shown.has(edge.source) || shown.has(edge.target)) shownEdges.add(edge.id);
  return { node: (id) => shown.has(id), edge: (id) => shownEdges.has(id) };
}

/**
 * The engine's answer as slices of LAYOUT_SLICE_NODES nodes, in the order of the lists, then of as many
 * connections, which take their drawing and routes once every node is in place (each redrawn connection
 * costs as much as a moved node). A chart within one slice of each is one slice. With `shown`, the
 * nodes and connections that are out of view before and after go first, LAYOUT_QUIET_SLICE a slice: each
 * slice costs the canvas a pass over every record, but only what it draws costs it much more.
 */
export function layoutSlices(answer: unknown, shown?: ShownByMove): ListsSlice[] {
  const size = LAYOUT_SLICE_NODES;
  const positions = [...answerPositions(answer)];
  const routed = (answer as { edges?: unknown } | null | undefined)?.edges;
  const edgeCount = Array.isArray(routed) ? routed.length : 0;
  if (positions.length <= size && edgeCount <= size) {
    return [
      ({ nodes, edges }) => ({ nodes: applyLayoutPositions(nodes, answer), edges: makeEdgesEditable(edges, answer) }),
    ];
  }
  const slices: ListsSlice[] = [];
  const nodeGroups = shown
    ? [
        ...chunks(
          positions.filter(([id]) => !shown.node(id)),
          LAYOUT_QUIET_SLICE,
        ),
        ...chunks(
          positions.filter(([id]) => shown.node(id)),
          size,
        ),
      ]
    : chunks(positions, size);
  for (const group of nodeGroups) {
    if (group.length === 0) continue;
    const placed = { children: group.map(([id, p]) => ({ id, x: p.x, y: p.y })) };
    slices.push(({ nodes, edges }) => ({ nodes: applyLayoutPositions(nodes, placed), edges }));
  }
  if (shown) {
    slices.push(...edgeSlicesByShown(answer, shown));
    return slices;
  }
  const edgeSlices = Math.max(1, Math.ceil(edgeCount / size));
  for (let k = 0; k < edgeSlices; k++) {
    // By place in the list as it is then; the last takes the rest, connections made meanwhile included.
    const last = k === edgeSlices - 1;
    slices.push(({ nodes, edges }) => {
      const from = k * size;
      const to = last ? edges.length : Math.min(edges.length, from + size);
      if (from >= to) return { nodes, edges };
      return {
        nodes,
        edges: [...edges.slice(0, from), ...makeEdgesEditable(edges.slice(from, to), answer), ...edges.slice(to)],
      };
    });
  }
  return slices;
}

/**
 * The connections' slices when what shows is known: those out of view by LAYOUT_QUIET_SLICE, then the
 * others by LAYOUT_SLICE_NODES, by id; the last takes every connection no slice before took, those made meanwhile
 * included.
 */
function edgeSlicesByShown(answer: unknown, shown: ShownByMove): ListsSlice[] {
  const routes = answerRoutes(answer);
  const ids = [...routes.keys()];
  const groups = [
    ...chunks(
      ids.filter((id) => !shown.edge(id)),
      LAYOUT_QUIET_SLICE,
    ),
    ...chunks(
      ids.filter((id) => shown.edge(id)),
      LAYOUT_SLICE_NODES,
    ),
  ]
    .filter((group) => group.length > 0)
    .map((group) => new Set(group));
  const taken = new Set<string>();
  groups.slice(0, -1).forEach((group) => group.forEach((id) => taken.add(id)));
  // At least one, so every connection takes the editor's drawing.
  if (groups.length === 0) groups.push(new Set());
  return groups.map((group, k) => {
    const last = k === groups.length - 1;
    return ({ nodes, edges }) => {
      let changed = false;
      const next = edges.map((edge) => {
        if (last ? taken.has(edge.id) : !group.has(edge.id)) return edge;
        changed = true;
        return editableEdge(edge, routes);
      });
      return { nodes, edges: changed ? next : edges };
    };
  });
}

function overlaps(x: number, y: number, width: number, height: number, area: ChartBox): boolean {
  return x < area.x + area.width && x + width > area.x && y < area.y + area.height && y + height > area.y;
}

function chunks<T>(items: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let from = 0; from < items.length; from += size) out.push(items.slice(from, from + size));
  return out;
}

/** Lays out lists that are not the document yet (an import, a paste): the nodes with their new places. */
export async function arrangeLists(
  engine: LayoutEngine,
  nodes: readonly FlowNode[],
  edges: EdgeList,
): Promise<FlowNode[]> {
  return applyLayoutPositions(nodes, await engine.layout(buildLayoutRequest(nodes, edges)));
}
