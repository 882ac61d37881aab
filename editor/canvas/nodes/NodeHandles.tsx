// The connection points of one node, drawn in the current handle style.
import { useCallback, type MouseEvent } from 'react';
import { Handle, Position, useReactFlowStoreApi } from '@xyflow/react';
import { useCanvasShared } from '../canvasContext';
import { handleLook, usedKey, type HandleDef } from '../handles';

const POSITION = { top: Position.Top, bottom: Position.Bottom, left: Position.Left, right: Position.Right } as const;

export function NodeHandles({
  nodeId,
  handles,
  hovered,
}: {
  nodeId: string;
  handles: readonly HandleDef[];
  hovered: boolean;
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
 * A click on one of the node's handles selects the node as a click on the node should: it alone, or
 * with Ctrl toggled in the selection. (A press on a handle never starts the node's drag, which is
 * where the component selects a pressed node.)
 */
export function useSelectOnHandleClick(id: string) {
  const { optionsStore, nodesStore } = useReactFlowStoreApi();
  return useCallback(
    (event: MouseEvent) => {
      if (!(event.target instanceof Element) || !event.target.closest('.react-flow__handle')) return;
      const state = optionsStore.getState();
      const node = nodesStore.getState().nodeLookup.get(id);
      if (!node || !state.elementsSelectable || node.selectable === false) return;
      if (state.nodesSelectionActive) optionsStore.setState({ nodesSelectionActive: false });
      if (node.selected && state.multiSelectionActive) state.unselectNodesAndEdges({ nodes: [node], edges: [] });
      else state.addSelectedNodes([id]);
    },
    [id, optionsStore, nodesStore],
  );
}
