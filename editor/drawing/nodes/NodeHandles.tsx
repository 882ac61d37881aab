// The connection points of one node, drawn in the current handle style.
import { useCallback, type CSSProperties, type MouseEvent } from 'react';
import { Handle, Position } from '@xyflow/react';
import { useCanvasShared } from '../canvasContext';
import type { Side } from '../geometry';
import { handleLook, usedKey, type HandleDef } from '../handles';
import { applySelectionChanges, useCanvasPort } from '../port';
import { itemClickSelection } from '../selectionPolicy';

const POSITION = { top: Position.Top, bottom: Position.Bottom, left: Position.Left, right: Position.Right } as const;

/**
 * Handles in use show all the time; the others while the pointer is over the node or the node is
 * selected. That is the stylesheet's (`plotmarch-handle-idle`): the pointer's own hover state never
 * goes stale, as a state kept from enter and leave events does when the label field under the pointer
 * is taken away at the end of an edit.
 */
export function NodeHandles({
  nodeId,
  handles,
  offsets,
}: {
  nodeId: string;
  handles: readonly HandleDef[];
  /** Where the handles of each side sit, for a shape whose outline leaves the box's side middles. */
  offsets?: Readonly<Record<Side, CSSProperties>>;
}) {
  const { handleStyle, used } = useCanvasShared();
  const look = handleLook(handleStyle);
  return (
    <>
      {handles.map((handle) => {
        const inUse = used.has(usedKey(nodeId, handle.role, handle.id));
        return (
          <Handle
            key={`${handle.role}-${handle.side}`}
            type={handle.role}
            position={POSITION[handle.side]}
            id={handle.id ?? undefined}
            className={inUse ? 'plotmarch-handle' : 'plotmarch-handle plotmarch-handle-idle'}
            style={{
              ...offsets?.[handle.side],
              width: look.size,
              height: look.size,
              background: look.fill,
              border: `${look.borderWidth}px solid ${look.borderColor}`,
            }}
          />
        );
      })}
    </>
  );
}

/**
 * A click on one of the node's handles selects the node as a click on the node should (a press on a
 * handle never starts the node's drag, which is where the component selects a pressed node).
 */
export function useSelectOnHandleClick(id: string, selectable: boolean) {
  const port = useCanvasPort();
  return useCallback(
    (event: MouseEvent) => {
      if (!selectable || !(event.target instanceof Element) || !event.target.closest('.react-flow__handle')) return;
      applySelectionChanges(port, itemClickSelection(port.nodes(), port.edges(), { type: 'node', id }, event));
    },
    [id, port, selectable],
  );
}
