// The rounded rectangle shared by process, Start and End nodes.
import { memo } from 'react';
import type { NodeProps } from '@xyflow/react';
import type { NodeKind } from '../handles';
import { NodeHandles } from './NodeHandles';
import { NodeLabel, useNodeShape } from './nodeShape';

type RectKind = Exclude<NodeKind, 'condition'>;

export function RectShape({ id, data, kind }: { id: string; data: Record<string, unknown>; kind: RectKind }) {
  const { hovered, hoverHandlers, colours, label, onClick } = useNodeShape(id, data);
  return (
    <div
      className="plotmarch-node plotmarch-rect"
      {...hoverHandlers}
      onClick={onClick}
      style={{
        background: colours.fill,
        color: colours.text,
        border: `1px ${colours.dashed ? 'dashed' : 'solid'} ${colours.border}`,
      }}
    >
      <NodeLabel label={label} kind={kind} text={data.label} fieldClassName="plotmarch-node-field" />
      <NodeHandles nodeId={id} kind={kind} hovered={hovered} />
    </div>
  );
}

export const ProcessNode = memo((props: NodeProps) => <RectShape id={props.id} data={props.data} kind="default" />);
ProcessNode.displayName = 'ProcessNode';
