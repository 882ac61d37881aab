// The Layout command: request from the lists as they are, answer laid onto the lists as they are then,
// and a fit of the view a moment later.
import type { EdgeList, FlowEdge, FlowNode, NodeList } from '../model/records';
import { layoutInParts } from './components';
import type { LayoutEngine } from './layoutEngine';
import { answerPositions, applyLayoutPositions, buildLayoutRequest, makeEdgesEditable } from './layoutRequest';

export const FIT_DELAY_MS = 50;
/**
 * Nodes in one slice when a layout is applied in slices: the canvas redraws what moved, and a few
 * thousand at once hold the page for most of a second. Small, so a frame takes as many as fit its time.
 */
export const LAYOUT_SLICE_NODES = 50;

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
}

/** Finishes once positions and types are applied; an engine failure changes nothing, is logged and told. */
export async function autoLayout(deps: AutoLayoutDeps): Promise<void> {
  const { nodes, edges } = deps.lists();
  let answer: unknown;
  try {
    answer = await layoutInParts(deps.engine, buildLayoutRequest(nodes, edges));
  } catch (error) {
    deps.logError('Layout failed:', error);
    deps.tellFailure();
    return;
  }
  const slices = layoutSlices(answer);
  if (slices.length > 1 && deps.replaceListsInSlices) await deps.replaceListsInSlices(slices);
  else {
    const current = deps.lists();
    deps.replaceLists(applyLayoutPositions(current.nodes, answer), makeEdgesEditable(current.edges, answer));
  }
  deps.later(() => deps.fitView({ ...FIT_OPTIONS }), FIT_DELAY_MS);
}

/**
 * The engine's answer as slices of LAYOUT_SLICE_NODES nodes, in the order of the lists, then of as many
 * connections, which take their drawing and routes once every node is in place (each redrawn connection
 * costs as much as a moved node). A chart within one slice of each is one slice.
 */
export function layoutSlices(answer: unknown): ListsSlice[] {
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
  for (let from = 0; from < positions.length; from += size) {
    const placed = { children: positions.slice(from, from + size).map(([id, p]) => ({ id, x: p.x, y: p.y })) };
    slices.push(({ nodes, edges }) => ({ nodes: applyLayoutPositions(nodes, placed), edges }));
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

/** Lays out lists that are not the document yet (an import, a paste): the nodes with their new places. */
export async function arrangeLists(
  engine: LayoutEngine,
  nodes: readonly FlowNode[],
  edges: EdgeList,
): Promise<FlowNode[]> {
  return applyLayoutPositions(nodes, await engine.layout(buildLayoutRequest(nodes, edges)));
}
