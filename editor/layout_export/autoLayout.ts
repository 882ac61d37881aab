// The Layout command: request from the lists as they are, answer laid onto the lists as they are then,
// and a fit of the view a moment later.
import type { EdgeList, FlowEdge, FlowNode, NodeList } from '../model/records';
import type { LayoutEngine } from './layoutEngine';
import { applyLayoutPositions, buildLayoutRequest, makeEdgesEditable } from './layoutRequest';

export const FIT_DELAY_MS = 50;
export const FIT_OPTIONS = Object.freeze({ padding: 0.2, duration: 300 });

export interface AutoLayoutDeps {
  lists(): { nodes: NodeList; edges: EdgeList };
  replaceLists(nodes: FlowNode[], edges: FlowEdge[]): void;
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
  const current = deps.lists();
  deps.replaceLists(applyLayoutPositions(current.nodes, answer), makeEdgesEditable(current.edges, answer));
  deps.later(() => deps.fitView({ ...FIT_OPTIONS }), FIT_DELAY_MS);
}

/** Lays out lists that are not the document yet (an import, a paste): the nodes with their new places. */
export async function arrangeLists(
  engine: LayoutEngine,
  nodes: readonly FlowNode[],
  edges: EdgeList,
): Promise<FlowNode[]> {
  return applyLayoutPositions(nodes, await engine.layout(buildLayoutRequest(nodes, edges)));
}
