// The editor's window-wide listeners: the one keyboard listener (save keys, copy, paste) and the
// in-place label editors' notifications. They see every key press, text fields included.
import { isRecord } from '../model/records';

export const NODE_LABEL_UPDATE = 'node-label-update';
export const EDGE_LABEL_UPDATE = 'edge-label-update';

/** The detail of a label-update notification: `new CustomEvent(NODE_LABEL_UPDATE, { detail: { id, label } })`. */
export interface LabelUpdate {
  id: string;
  label: string;
}

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  preventDefault(): void;
}

export interface KeyCommands {
  saveDocument(): unknown;
  saveDocumentAs(): unknown;
  /** Whether a node was copied. */
  copyNode(): boolean;
  /** Whether a node was pasted. */
  pasteNode(): boolean;
}

export interface EditorCommands extends KeyCommands {
  updateNode(id: string, patch: { label: string }): void;
  updateEdge(id: string, patch: { label: string }): void;
}

/**
 * Ctrl/Meta+S saves, with Shift saves as (either letter case); Ctrl/Meta+c copies the selected node and
 * lets the key copy text too; Ctrl/Meta+v pastes a copied node instead of text.
 */
export function handleKey(event: KeyPress, commands: KeyCommands): void {
  if (!event.ctrlKey && !event.metaKey) return;
  if (event.key === 's' || event.key === 'S') {
    event.preventDefault();
    void (event.shiftKey ? commands.saveDocumentAs() : commands.saveDocument());
  } else if (event.key === 'c') {
    commands.copyNode();
  } else if (event.key === 'v') {
    if (commands.pasteNode()) event.preventDefault();
  }
}

export function labelUpdateOf(event: Event): LabelUpdate | null {
  const detail: unknown = (event as CustomEvent<unknown>).detail;
  if (!isRecord(detail) || typeof detail.id !== 'string' || typeof detail.label !== 'string') return null;
  return { id: detail.id, label: detail.label };
}

/** Installs the listeners for the life of the editor; returns their removal. */
export function installWindowListeners(target: EventTarget, commands: EditorCommands): () => void {
  const onKey = (e: Event) => handleKey(e as KeyboardEvent, commands);
  const onNodeLabel = (e: Event) => {
    const update = labelUpdateOf(e);
    if (update) commands.updateNode(update.id, { label: update.label });
  };
  const onEdgeLabel = (e: Event) => {
    const update = labelUpdateOf(e);
    if (update) commands.updateEdge(update.id, { label: update.label });
  };
  target.addEventListener('keydown', onKey);
  target.addEventListener(NODE_LABEL_UPDATE, onNodeLabel);
  target.addEventListener(EDGE_LABEL_UPDATE, onEdgeLabel);
  return () => {
    target.removeEventListener('keydown', onKey);
    target.removeEventListener(NODE_LABEL_UPDATE, onNodeLabel);
    target.removeEventListener(EDGE_LABEL_UPDATE, onEdgeLabel);
  };
}
