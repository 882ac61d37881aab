// The document part of the editor state: the two lists and what belongs to them (selection, node
// counter, clipboard). Its undo history is kept beside it by the store, and the snapshot shows what the
// history says about it (edits, undo, redo).
import { canRedo, canUndo, hasEdits, type History, type Lists } from '../model/history';
import type { EdgeList, FlowNode, NodeList, Selection } from '../model/records';
import { FIRST_NODE_NUMBER, sampleEdges, sampleNodes } from '../model/sample';
import type { NodeGroup } from '../model/selectionEdits';

export interface DocumentFields {
  readonly nodes: NodeList;
  readonly edges: EdgeList;
  readonly selection: Selection | null;
  readonly nodeCounter: number;
  readonly clipboardNode: FlowNode | null;
  /** Several nodes copied together; while set, it is what Paste pastes (a later single-node copy clears it). */
  readonly clipboardGroup: NodeGroup | null;
}

/** What the undo history says about the document. */
export interface HistoryFlags {
  /** The document differs from what was last written or opened (the title shows "*"). */
  readonly hasEdits: boolean;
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

export function historyFlags(history: History<Lists>): HistoryFlags {
  return { hasEdits: hasEdits(history), canUndo: canUndo(history), canRedo: canRedo(history) };
}
