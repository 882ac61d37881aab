// The document part of the editor state: the two lists and what belongs to them (selection, node
// counter, clipboard). Its undo history (`EditHistory`) and whether it was written (`Revisions`) are kept
// beside it, and the snapshot shows what they say about it.
import type { EdgeList, FlowNode, NodeList, Selection } from '../../model/records';
import { FIRST_NODE_NUMBER, sampleEdges, sampleNodes } from '../../model/sample';
import type { NodeGroup } from '../../model/selectionEdits';
import type { EditFlags } from './revisions';

export interface DocumentFields {
  readonly nodes: NodeList;
  readonly edges: EdgeList;
  readonly selection: Selection | null;
  readonly nodeCounter: number;
  readonly clipboardNode: FlowNode | null;
  /** Several nodes copied together; while set, it is what Paste pastes (a later single-node copy clears it). */
  readonly clipboardGroup: NodeGroup | null;
}

/** What the undo history and the last write say about the document. */
export interface HistoryFlags extends EditFlags {
  readonly canUndo: boolean;
  readonly canRedo: boolean;
}

export type DocumentSnapshot = DocumentFields & HistoryFlags;

export const DOCUMENT_KEYS = [
  'nodes',
  'edges',
  'selection',
  'nodeCounter',
  'clipboardNode',
  'clipboardGroup',
] as const satisfies readonly (keyof DocumentFields)[];

/** The start-up document: the sample diagram. */
export function initialDocument(): DocumentFields {
  return {
    nodes: sampleNodes(),
    edges: sampleEdges(),
    selection: null,
    nodeCounter: FIRST_NODE_NUMBER,
    clipboardNode: null,
    clipboardGroup: null,
  };
}
