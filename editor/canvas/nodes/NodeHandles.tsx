// The connection points of one node, drawn in the current handle style.
import { Handle, Position } from '@xyflow/react';
import { useCanvasShared } from '../canvasContext';
import { handleInUse, handleLook, handlesOf, type NodeKind } from '../handles';

const POSITION = { top: Position.Top, bottom: Position.Bottom, left: Position.Left, right: Position.Right } as const;

export function NodeHandles({ nodeId, kind, hovered }: { nodeId: string; kind: NodeKind; hovered: boolean }) {
  const { handleStyle, edges } = useCanvasShared();
  const look = handleLook(handleStyle);
  return (
    <>
      {handlesOf(kind).map((handle) => {
        const visible = hovered || handleInUse(edges, nodeId, handle);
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
