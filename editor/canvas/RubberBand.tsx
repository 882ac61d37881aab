// The line shown while a connection is drawn or an end is moved: the connection curve in green.
import type { ConnectionLineComponentProps } from '@xyflow/react';
import { connectionCurve, type Side } from '../drawing/geometry';

export function RubberBand({ fromX, fromY, toX, toY, fromPosition, toPosition }: ConnectionLineComponentProps) {
  const { path } = connectionCurve(
    { x: fromX, y: fromY },
    fromPosition as Side,
    { x: toX, y: toY },
    toPosition as Side,
  );
  return <path className="plotmarch-rubber-band" d={path} fill="none" stroke="#10b981" strokeWidth={2} />;
}
