// The Layout command: request from the lists as they are, answer laid onto the lists as they are then,
// and a fit of the view a moment later.
import type { EdgeList, FlowEdge, FlowNode, NodeList } from '../model/records';
import type { LayoutEngine } from './layoutEngine';
import { answerPositions, applyLayoutPositions, buildLayoutRequest, makeEdgesEditable } from './layoutRequest';

export const FIT_DELAY_MS = 50;
/**
 * Nodes moved in one frame when a layout is applied in slices: the canvas redraws what moved, and a few
 * thousand at once hold the page for most of a second.
 */
export const LAYOUT_SLICE_NODES = 200;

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
    answer = await deps.engine.layout(buildLayoutRequest(nodes, edges));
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
 * The engine's answer as slices of LAYOUT_SLICE_NODES nodes, in the order of the lists; the connections
 * take their drawing and routes with the last slice, when every node they join is in place.
 */
export function layoutSlices(answer: unknown): ListsSlice[] {
  const positions = [...answerPositions(answer)];
  const count = Math.max(1, Math.ceil(positions.length / LAYOUT_SLICE_NODES));
  const slices: ListsSlice[] = [];
  for (let i = 0; i < count; i++) {
    const last = i === count - 1;
    const part = positions.slice(i * LAYOUT_SLICE_NODES, last ? undefined : (i + 1) * LAYOUT_SLICE_NODES);
    const placed = { children: part.map(([id, p]) => ({ id, x: p.x, y: p.y })) };
    slices.push(({ nodes, edges }) => ({
      nodes: applyLayoutPositions(nodes, placed),
      edges: last ? makeEdgesEditable(edges, answer) : edges,
    }));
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
