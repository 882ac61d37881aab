// The canvas component of a plain drawing: the library's line with a boxed label along the given route.
import { memo, type FunctionComponent } from 'react';
import { BaseEdge, type EdgeProps } from '@xyflow/react';
import type { Point, RouteGeometry, Side } from '../../drawing/geometry';
import type { TextFont } from '../../drawing/textLayout';

export type StandardType = 'default' | 'simplebezier' | 'straight' | 'step' | 'smoothstep';

/** The label's font, here and in the export. */
export const STANDARD_LABEL_FONT: TextFont = { size: 10, weight: 400 };

type Route = (source: Point, sourceSide: Side, target: Point, targetSide: Side) => RouteGeometry;

export function standardEdge(type: StandardType, route: Route): FunctionComponent<EdgeProps> {
  const Drawing = memo((props: EdgeProps) => {
    const { path, label } = route(
      { x: props.sourceX, y: props.sourceY },
      props.sourcePosition as Side,
      { x: props.targetX, y: props.targetY },
      props.targetPosition as Side,
    );
    const text = typeof props.label === 'string' && props.label !== '' ? props.label : undefined;
    return (
      <BaseEdge
        path={path}
        labelX={label.x}
        labelY={label.y}
        label={text}
        labelStyle={{ fontSize: STANDARD_LABEL_FONT.size, fill: '#000' }}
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
  Drawing.displayName = `StandardEdge(${type})`;
  return Drawing;
}
