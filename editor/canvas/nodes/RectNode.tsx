// The rounded rectangle shared by process, Start and End nodes.
import { memo, useCallback, useState } from 'react';
import type { NodeProps } from '@xyflow/react';
import { nodeColours, nodeText } from '../looks';
import { sendLabelUpdate, useInPlaceLabel } from '../labelEditor';
import type { NodeKind } from '../handles';
import { NodeHandles, useSelectOnHandleClick } from './NodeHandles';

type RectKind = Exclude<NodeKind, 'condition'>;

export function RectShape({ id, data, kind }: { id: string; data: Record<string, unknown>; kind: RectKind }) {
  const [hovered, setHovered] = useState(false);
  const colours = nodeColours(data);
  const commit = useCallback((text: string) => sendLabelUpdate('node-label-update', id, text), [id]);
  const label = useInPlaceLabel(data.label, commit);
  const onClick = useSelectOnHandleClick(id);
  return (
    <div
      className="plotmarch-node plotmarch-rect"
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      onClick={onClick}
      style={{
        background: colours.fill,
        color: colours.text,
        border: `1px ${colours.dashed ? 'dashed' : 'solid'} ${colours.border}`,
      }}
    >
      {label.editing ? (
        <input
          ref={label.fieldRef}
          className="plotmarch-node-field"
          value={label.text}
          onChange={(e) => label.setText(e.target.value)}
          onKeyDown={label.onKeyDown}
          onPointerDown={label.onPointerDown}
          onBlur={label.finish}
        />
      ) : (
        <div className="plotmarch-node-text" onDoubleClick={label.open}>
          {nodeText(kind, data.label)}
        </div>
      )}
      <NodeHandles nodeId={id} kind={kind} hovered={hovered} />
    </div>
  );
}

export const ProcessNode = memo((props: NodeProps) => <RectShape id={props.id} data={props.data} kind="default" />);
ProcessNode.displayName = 'ProcessNode';
