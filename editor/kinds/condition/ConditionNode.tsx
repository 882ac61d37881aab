// Decision: a diamond of 140 × 80 or larger, in those proportions, with its text centred above it.
import { memo, useMemo } from 'react';
import type { NodeProps } from '@xyflow/react';
import { useCanvasPort } from '../../drawing/port';
import { NodeHandles } from '../../drawing/nodes/NodeHandles';
import { NodeLabel, useNodeShape } from '../../drawing/nodes/nodeShape';
import { SIX_HANDLES } from '../shared/handles';
import {
  CONDITION_FALLBACK_TEXT,
  conditionShape,
  conditionText,
  DIAMOND_STROKE,
  diamondPoints,
  diamondRingPoints,
  pointsText,
  RING_COLOUR,
  RING_WIDTH,
} from './geometry';

function ConditionShape({ id, data, selectable }: { id: string; data: Record<string, unknown>; selectable: boolean }) {
  const { colours, label, onClick } = useNodeShape(id, data, selectable);
  // The page's text metrics, as the export measures them, so both break the text on the same lines.
  const port = useCanvasPort();
  const shape = useMemo(() => conditionShape(conditionText(data.label), port.textMetrics()), [data.label, port]);
  const { width, height } = shape;
  return (
    <div className="plotmarch-node plotmarch-condition" style={{ width, height }} onClick={onClick}>
      <svg width={width} height={height} className="plotmarch-diamond">
        {/* Shown by the stylesheet while the node is selected. */}
        <polygon
          className="plotmarch-selection-ring"
          points={pointsText(diamondRingPoints(width, height))}
          fill="none"
          stroke={RING_COLOUR}
          strokeWidth={RING_WIDTH}
        />
        <polygon
          points={pointsText(diamondPoints(width, height))}
          fill={colours.fill}
          stroke={colours.border}
          strokeWidth={DIAMOND_STROKE}
          strokeDasharray={colours.dashed ? '6 3' : undefined}
        />
      </svg>
      <NodeHandles nodeId={id} handles={SIX_HANDLES} />
      <div className="plotmarch-condition-block" style={{ color: colours.text }}>
        <NodeLabel
          label={label}
          fallback={CONDITION_FALLBACK_TEXT}
          text={data.label}
          lines={shape.lines}
          fieldClassName="plotmarch-node-field plotmarch-condition-field"
        />
      </div>
    </div>
  );
}

export const ConditionNode = memo((props: NodeProps) => (
  <ConditionShape id={props.id} data={props.data} selectable={props.selectable !== false} />
));
ConditionNode.displayName = 'ConditionNode';
