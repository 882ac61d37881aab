// The editor's window-wide listeners: the one keyboard listener (its keys are the command registry's)
// and the browser's own menu. They see every key press, text fields included.
import { isTextField, type KeyPress } from './commands';

export interface KeyListener {
  /** Every key press of the window, text fields included (the command registry decides). */
  keyPressed(event: KeyPress): void;
  /** Every key press as it goes down, before any element of the page has seen it. */
  keyPressedEarly?(event: KeyPress): void;
}

/** Installs the listeners for the life of the editor; returns their removal. */
export function installWindowListeners(target: EventTarget, commands: KeyListener): () => void {
  const onKey = (e: Event) => commands.keyPressed(e as KeyboardEvent);
  const onKeyEarly = (e: Event) => commands.keyPressedEarly?.(e as KeyboardEvent);
  // The editor shows its own menu; elsewhere the browser's (Back, Reload, …) has no place. Text fields
  // keep theirs for cut, copy and paste.
  const onMenu = (e: Event) => {
    if (!isTextField(e.target)) e.preventDefault();
  };
  target.addEventListener('keydown', onKey);
  target.addEventListener('keydown', onKeyEarly, true);
  target.addEventListener('contextmenu', onMenu);
  return () => {
    target.removeEventListener('keydown', onKey);
    target.removeEventListener('keydown', onKeyEarly, true);
    target.removeEventListener('contextmenu', onMenu);
  };
}

/**
 * Calls `settle` as each key or press goes down, before any other listener of the page: whatever it
 * starts then edits a document that a change coming in slices (a layout) has reached in full.
 * Install it before the other listeners. Returns its removal.
 */
export function installSettling(target: EventTarget, settle: () => void): () => void {
  const onInput = () => settle();
  const capture = { capture: true };
  target.addEventListener('keydown', onInput, capture);
  target.addEventListener('pointerdown', onInput, capture);
  return () => {
    target.removeEventListener('keydown', onInput, capture);
    target.removeEventListener('pointerdown', onInput, capture);
  };
}

// --- reload keys, the end of typing steps, the host's close request --------------------------------

export const CLOSE_REQUESTED = 'plotmarch:close-requested';

export interface SessionListeners {
  /** A field lost focus: typing in it is one finished step. */
  sealHistory(): void;
  /** Calls `preventDefault()` on the event, synchronously, when the close must wait for a question. */
  closeRequested(event: { preventDefault(): void }): void;
  /** The window got focus: the file may have changed on disk meanwhile. */
  windowFocused?(): unknown;
}

/** F5, Ctrl+R and Ctrl+Shift+R would reload the page, and the document with it: they do nothing. */
export function preventReloadKey(event: KeyPress): boolean {
  const reload = event.key === 'F5' || ((event.ctrlKey || event.metaKey) && (event.key === 'r' || event.key === 'R'));
  if (reload) event.preventDefault();
  return reload;
}

/** Installs the reload-key block, the end of typing steps and the close guard; returns their removal. */
export function installSessionListeners(target: EventTarget, listeners: SessionListeners): () => void {
  const onKey = (e: Event) => void preventReloadKey(e as KeyboardEvent);
  const onFocusOut = () => listeners.sealHistory();
  const onClose = (e: Event) => listeners.closeRequested(e);
  // Only the window's own focus: focus moving between fields inside it does not reach the window.
  const onFocus = (e: Event) => {
    if (e.target === target) void listeners.windowFocused?.();
  };
  target.addEventListener('keydown', onKey);
  target.addEventListener('focusout', onFocusOut);
  target.addEventListener(CLOSE_REQUESTED, onClose);
  target.addEventListener('focus', onFocus);
  return () => {
    target.removeEventListener('keydown', onKey);
    target.removeEventListener('focusout', onFocusOut);
    target.removeEventListener(CLOSE_REQUESTED, onClose);
    target.removeEventListener('focus', onFocus);
  };
}
