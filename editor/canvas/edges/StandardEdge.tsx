// The plain drawings: curve, simple curve, straight line, step and smooth step.
import { memo, type FunctionComponent } from 'react';
import { BaseEdge, type EdgeProps } from '@xyflow/react';
import { connectionCurve, simpleCurve, straightLine, type Side } from '../geometry';
import { orthogonalRoute } from '../orthogonal';

type Kind = 'default' | 'simplebezier' | 'straight' | 'step' | 'smoothstep';

function route(kind: Kind, props: EdgeProps) {
  const s = { x: props.sourceX, y: props.sourceY };
  const t = { x: props.targetX, y: props.targetY };
  const ss = props.sourcePosition as Side;
  const ts = props.targetPosition as Side;
  switch (kind) {
    case 'default':
      return connectionCurve(s, ss, t, ts);
    case 'simplebezier':
      return simpleCurve(s, ss, t, ts);
    case 'straight':
      return straightLine(s, t);
    case 'step':
      return orthogonalRoute(s, ss, t, ts, 0);
    case 'smoothstep':
      return orthogonalRoute(s, ss, t, ts, 5);
  }
}

function standardEdge(kind: Kind): FunctionComponent<EdgeProps> {
  const Drawing = memo((props: EdgeProps) => {
    const { path, label } = route(kind, props);
    const text = typeof props.label === 'string' && props.label !== '' ? props.label : undefined;
    return (
      <BaseEdge
        path={path}
        labelX={label.x}
        labelY={label.y}
        label={text}
        labelStyle={{ fontSize: 10, fill: '#000' }}
        labelShowBg
        labelBgStyle={{ fill: '#fff' }}
        labelBgPadding={[2, 4]}
        labelBgBorderRadius={2}
        className="plotmarch-standard-line"
        style={props.style}
        interactionWidth={20}
      />
    );
  });
  Drawing.displayName = `StandardEdge(${kind})`;
  return Drawing;
}

export const STANDARD_EDGES: Record<Kind, FunctionComponent<EdgeProps>> = {
  default: standardEdge('default'),
  simplebezier: standardEdge('simplebezier'),
  straight: standardEdge('straight'),
  step: standardEdge('step'),
  smoothstep: standardEdge('smoothstep'),
};
