// The in-place label editor's state: open/closed and the text being typed.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { useCanvasPort } from './port';

/** Hands a finished label edit of the node or connection `id` to the editor, through the canvas's port. */
export function useLabelCommit(kind: 'node' | 'edge', id: string): (text: string) => void {
  const port = useCanvasPort();
  return useCallback(
    (text: string) => (kind === 'node' ? port.commitNodeLabel(id, text) : port.commitEdgeLabel(id, text)),
    [port, kind, id],
  );
}

/**
 * Enter and leaving the field commit (also when unchanged); Escape closes without sending and the
 * blur that follows the field going away does not commit.
 */
export function useInPlaceLabel(label: unknown, commit: (text: string) => void) {
  const current = typeof label === 'string' ? label : '';
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(current);
  const closing = useRef(false);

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

  const onKeyDown = useCallback(
    (event: KeyboardEvent<HTMLInputElement>) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        finish();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        closing.current = true;
        setEditing(false);
        setText(current);
      }
    },
    [finish, current],
  );

  /** Focus and select everything once the field is shown. */
  const fieldRef = useCallback((input: HTMLInputElement | null) => {
    if (input) {
      input.focus();
      input.select();
    }
  }, []);

  /**
   * A press inside selected text collapses the selection only on release, and a node field's release is
   * swallowed by the node's drag; collapsing it at the press lets the press place the caret.
   */
  const onPointerDown = useCallback((event: PointerEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    if (event.button === 0 && input.selectionStart !== input.selectionEnd) {
      input.setSelectionRange(input.selectionEnd, input.selectionEnd);
    }
  }, []);

  return { editing, text, setText, open, finish, onKeyDown, onPointerDown, fieldRef };
}
