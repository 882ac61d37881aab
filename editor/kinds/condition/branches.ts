// A decision's branches: its left point is the `yesLabel` way out, its right point the `noLabel` way
// out. New connections, layout ports, keyboard growth and imports all follow this one rule.
import { nodeData, type FlowNode } from '../../model/records';

/** The source handle of each branch. */
export const BRANCH_HANDLES = { yes: 'left-out', no: 'right-out' } as const;

/**
 * The label a new connection leaving `source` at `sourceHandle` gets: the decision's `yesLabel` from
 * its left point, its `noLabel` from its right point; null for any other point or node, or when the
 * node has no such text.
 */
export function branchLabel(source: FlowNode | undefined, sourceHandle: string | null | undefined): string | null {
  if (source?.type !== 'condition') return null;
  const data = nodeData(source);
  const text =
    sourceHandle === BRANCH_HANDLES.yes ? data.yesLabel : sourceHandle === BRANCH_HANDLES.no ? data.noLabel : null;
  return typeof text === 'string' && text !== '' ? text : null;
}

/**
 * The label a connection is given when it is drawn: its own when it already has one, otherwise the
 * branch label of where it leaves a decision; undefined when neither applies.
 */
export function newConnectionLabel(
  existing: unknown,
  source: FlowNode | undefined,
  sourceHandle: string | null | undefined,
): string | undefined {
  if (typeof existing === 'string' && existing !== '') return existing;
  return branchLabel(source, sourceHandle) ?? undefined;
}
