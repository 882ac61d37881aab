// Decision: a 140 × 80 diamond with its text centred above it.
import { memo } from 'react';
import type { NodeProps } from '@xyflow/react';
import { DIAMOND_STROKE, diamondPoints, diamondRingPoints, pointsText, RING_COLOUR, RING_WIDTH } from '../diamond';
import { NodeHandles } from './NodeHandles';
import { NodeLabel, useNodeShape } from './nodeShape';

export const CONDITION_SIZE = { width: 140, height: 80 };

function ConditionShape({ id, data }: { id: string; data: Record<string, unknown> }) {
  const { hovered, hoverHandlers, colours, label, onClick } = useNodeShape(id, data);
  return (
    <div
      className="plotmarch-node plotmarch-condition"
      {...hoverHandlers}
      onClick={onClick}
    >
      <svg width={CONDITION_SIZE.width} height={CONDITION_SIZE.height} className="plotmarch-diamond">
        {/* Shown by the stylesheet while the node is selected. */}
        <polygon
          className="plotmarch-selection-ring"
          points={pointsText(diamondRingPoints(CONDITION_SIZE.width, CONDITION_SIZE.height))}
          fill="none"
          stroke={RING_COLOUR}
          strokeWidth={RING_WIDTH}
        />
        <polygon
          points={pointsText(diamondPoints(CONDITION_SIZE.width, CONDITION_SIZE.height))}
          fill={colours.fill}
          stroke={colours.border}
          strokeWidth={DIAMOND_STROKE}
          strokeDasharray={colours.dashed ? '6 3' : undefined}
        />
      </svg>
      <NodeHandles nodeId={id} kind="condition" hovered={hovered} />
      <div className="plotmarch-condition-block" style={{ color: colours.text }}>
        <NodeLabel
          label={label}
          kind="condition"
          text={data.label}
          fieldClassName="plotmarch-node-field plotmarch-condition-field"
        />
      </div>
    </div>
  );
}

export const ConditionNode = memo((props: NodeProps) => <ConditionShape id={props.id} data={props.data} />);
ConditionNode.displayName = 'ConditionNode';
