// The connection points of one node, drawn in the current handle style.
import { useCallback, type CSSProperties, type MouseEvent } from 'react';
import { Handle, Position } from '@xyflow/react';
import { useCanvasShared } from '../canvasContext';
import type { Side } from '../geometry';
import { handleLook, usedKey, type HandleDef } from '../handles';
import { applySelectionChanges, useCanvasPort } from '../port';
import { itemClickSelection } from '../selectionPolicy';

const POSITION = { top: Position.Top, bottom: Position.Bottom, left: Position.Left, right: Position.Right } as const;

export function NodeHandles({
  nodeId,
  handles,
  hovered,
  offsets,
}: {
  nodeId: string;
  handles: readonly HandleDef[];
  hovered: boolean;
  /** Where the handles of each side sit, for a shape whose outline leaves the box's side middles. */
  offsets?: Readonly<Record<Side, CSSProperties>>;
}) {
  const { handleStyle, used } = useCanvasShared();
  const look = handleLook(handleStyle);
  return (
    <>
      {handles.map((handle) => {
        const visible = hovered || used.has(usedKey(nodeId, handle.role, handle.id));
        return (
          <Handle
            key={`${handle.role}-${handle.side}`}
            type={handle.role}
            position={POSITION[handle.side]}
            id={handle.id ?? undefined}
            className="plotmarch-handle"
            style={{
              ...offsets?.[handle.side],
              width: look.size,
              height: look.size,
              background: look.fill,
              border: `${look.borderWidth}px solid ${look.borderColor}`,
              opacity: visible ? 1 : 0,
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
