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

// --- history keys, reload keys, the host's close request ------------------------------------------

export const CLOSE_REQUESTED = 'plotmarch:close-requested';

export interface HistoryKeyPress extends KeyPress {
  altKey?: boolean;
  target?: EventTarget | null;
}

export interface HistoryCommands {
  undo(): unknown;
  redo(): unknown;
  newDocument(): unknown;
  /** A field lost focus: typing in it is one finished step. */
  sealHistory(): void;
  /** Calls `preventDefault()` on the event, synchronously, when the close must wait for a question. */
  closeRequested(event: { preventDefault(): void }): void;
}

const TEXT_INPUT_TYPES = new Set(['', 'text', 'search', 'url', 'tel', 'email', 'password', 'number']);

/** A field whose own Ctrl+Z undoes typing. */
export function isTextField(target: EventTarget | null | undefined): boolean {
  const el = target as { tagName?: unknown; type?: unknown; isContentEditable?: unknown } | null | undefined;
  if (!el || typeof el.tagName !== 'string') return false;
  const tag = el.tagName.toUpperCase();
  if (tag === 'TEXTAREA') return true;
  if (tag === 'INPUT') return TEXT_INPUT_TYPES.has(typeof el.type === 'string' ? el.type.toLowerCase() : '');
  return el.isContentEditable === true;
}

/**
 * Ctrl/Meta+Z undoes, with Shift redoes, Ctrl/Meta+Y redoes (outside text fields, whose typing they
 * undo themselves); Ctrl/Meta+N starts a new document. F5 and Ctrl+R never reload the page: the
 * document would be gone. Returns whether the key was taken.
 */
export function handleHistoryKey(event: HistoryKeyPress, commands: Pick<HistoryCommands, 'undo' | 'redo' | 'newDocument'>): boolean {
  const modifier = event.ctrlKey || event.metaKey;
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  if (key === 'F5' || (modifier && key === 'r')) {
    event.preventDefault();
    return true;
  }
  if (!modifier || event.altKey) return false;
  if (key === 'n' && !event.shiftKey) {
    event.preventDefault();
    void commands.newDocument();
    return true;
  }
  if ((key !== 'z' && key !== 'y') || isTextField(event.target)) return false;
  event.preventDefault();
  if (key === 'y' || event.shiftKey) commands.redo();
  else commands.undo();
  return true;
}

/** Installs the history keys, the end of typing steps and the close guard; returns their removal. */
export function installHistoryListeners(target: EventTarget, commands: HistoryCommands): () => void {
  const onKey = (e: Event) => void handleHistoryKey(e as KeyboardEvent, commands);
  const onFocusOut = () => commands.sealHistory();
  const onClose = (e: Event) => commands.closeRequested(e);
  target.addEventListener('keydown', onKey);
  target.addEventListener('focusout', onFocusOut);
  target.addEventListener(CLOSE_REQUESTED, onClose);
  return () => {
    target.removeEventListener('keydown', onKey);
    target.removeEventListener('focusout', onFocusOut);
    target.removeEventListener(CLOSE_REQUESTED, onClose);
  };
}
