// Decision: a 140 × 80 diamond with its text centred above it.
import { memo, useCallback, useState } from 'react';
import type { NodeProps } from '@xyflow/react';
import { nodeColours, nodeText } from '../looks';
import { sendLabelUpdate, useInPlaceLabel } from '../labelEditor';
import { NodeHandles, useSelectOnHandleClick } from './NodeHandles';

export const CONDITION_SIZE = { width: 140, height: 80 };

function ConditionShape({ id, data }: { id: string; data: Record<string, unknown> }) {
  const [hovered, setHovered] = useState(false);
  const colours = nodeColours(data);
  const commit = useCallback((text: string) => sendLabelUpdate('node-label-update', id, text), [id]);
  const label = useInPlaceLabel(data.label, commit);
  const onClick = useSelectOnHandleClick(id);
  return (
    <div
      className="plotmarch-node plotmarch-condition"
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      onClick={onClick}
    >
      <svg width={CONDITION_SIZE.width} height={CONDITION_SIZE.height} className="plotmarch-diamond">
        <polygon
          points="70,2 138,40 70,78 2,40"
          fill={colours.fill}
          stroke={colours.border}
          strokeWidth={1.5}
          strokeDasharray={colours.dashed ? '6 3' : undefined}
        />
      </svg>
      <NodeHandles nodeId={id} kind="condition" hovered={hovered} />
      <div className="plotmarch-condition-block" style={{ color: colours.text }}>
        {label.editing ? (
          <input
            ref={label.fieldRef}
            className="plotmarch-node-field plotmarch-condition-field"
            value={label.text}
            onChange={(e) => label.setText(e.target.value)}
            onKeyDown={label.onKeyDown}
            onPointerDown={label.onPointerDown}
            onBlur={label.finish}
          />
        ) : (
          <div className="plotmarch-node-text" onDoubleClick={label.open}>
            {nodeText('condition', data.label)}
          </div>
        )}
      </div>
    </div>
  );
}

export const ConditionNode = memo((props: NodeProps) => <ConditionShape id={props.id} data={props.data} />);
ConditionNode.displayName = 'ConditionNode';
