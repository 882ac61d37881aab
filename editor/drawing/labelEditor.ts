// The in-place label editor's state: open/closed and the text being typed.
import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type KeyboardEvent,
  type PointerEvent,
  type RefCallback,
} from 'react';
import { useCanvasPort } from './port';
import type { LabelOwner } from './labelEditRequests';
import { isTextField } from './textField';

/** Hands a finished label edit of the node or connection `id` to the editor, through the canvas's port. */
export function useLabelCommit(kind: LabelOwner, id: string): (text: string) => void {
  const port = useCanvasPort();
  return useCallback(
    (text: string) => (kind === 'node' ? port.commitNodeLabel(id, text) : port.commitEdgeLabel(id, text)),
    [port, kind, id],
  );
}

/**
 * Opens the editor when the keyboard asks for this node's or connection's label (F2, Enter, a new node);
 * the request is fulfilled once the editor closes.
 */
export function useLabelRequests(kind: LabelOwner, id: string, open: () => void, editing: boolean): void {
  const port = useCanvasPort();
  useEffect(() => port.labelEdits().watch(kind, id, open), [port, kind, id, open]);
  const wasEditing = useRef(editing);
  useEffect(() => {
    if (wasEditing.current && !editing) port.labelEdits().done(kind, id);
    wasEditing.current = editing;
  }, [port, kind, id, editing]);
}

/** The rows a field needs to show every line of `text`. */
export function fieldRows(text: string): number {
  return text.split('\n').length;
}

/**
 * Enter and leaving the field commit (also when unchanged); Shift+Enter breaks the line; Escape closes
 * without sending and the blur that follows the field going away does not commit. A field closed by a key
 * hands the focus back to the node it belongs to, so the keyboard carries on from there.
 */
export function useInPlaceLabel(label: unknown, commit: (text: string) => void) {
  const current = typeof label === 'string' ? label : '';
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(current);
  const closing = useRef(false);
  const field = useRef<HTMLTextAreaElement | null>(null);

  // Any change of the label from elsewhere replaces the text, open or not.
  useEffect(() => setText(current), [current]);

  const open = useCallback(() => {
    closing.current = false;
    setEditing(true);
  }, []);

  const finish = useCallback(() => {
    if (closing.current) return;
    closing.current = true;
    setEditing(false);
    commit(text);
  }, [commit, text]);

  // Called once the field is closed for good (its blur commits nothing more).
  const refocusOwner = useCallback(() => {
    field.current?.closest<HTMLElement>('.react-flow__node')?.focus({ preventScroll: true });
  }, []);

  const onKeyDown = useCallback(
    (event: KeyboardEvent<HTMLTextAreaElement>) => {
      // A key that ends an input method's composition is the composition's.
      if (event.nativeEvent.isComposing) return;
      if (event.key === 'Enter' && !event.shiftKey) {
        event.preventDefault();
        finish();
        refocusOwner();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        closing.current = true;
        setEditing(false);
        setText(current);
        refocusOwner();
      }
    },
    [finish, current, refocusOwner],
  );

  /**
   * Focus and select everything once the field is shown. A new node stays hidden until the canvas has
   * measured it, and a hidden field takes no focus: it is tried again on the next frames, unless another
   * text field has the focus meanwhile.
   */
  const fieldRef: RefCallback<HTMLTextAreaElement> = useCallback((input: HTMLTextAreaElement | null) => {
    field.current = input;
    if (!input) return;
    const take = (tries: number) => {
      if (!input.isConnected) return;
      input.focus({ preventScroll: true });
      if (document.activeElement === input) {
        input.select();
        return;
      }
      // Someone typing in another field keeps it.
      const free = !isTextField(document.activeElement);
      if (tries > 0 && free) requestAnimationFrame(() => take(tries - 1));
    };
    take(30);
  }, []);

  /**
   * A press inside selected text collapses the selection only on release, and a node field's release is
   * swallowed by the node's drag; collapsing it at the press lets the press place the caret.
   */
  const onPointerDown = useCallback((event: PointerEvent<HTMLTextAreaElement>) => {
    const input = event.currentTarget;
    if (event.button === 0 && input.selectionStart !== input.selectionEnd) {
      input.setSelectionRange(input.selectionEnd, input.selectionEnd);
    }
  }, []);

  return { editing, text, setText, open, finish, onKeyDown, onPointerDown, fieldRef };
}
