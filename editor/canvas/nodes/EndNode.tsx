// End: the rectangle with one incoming point at the top.
import { memo } from 'react';
import type { NodeProps } from '@xyflow/react';
import { RectShape } from './RectNode';

export const EndNode = memo((props: NodeProps) => <RectShape id={props.id} data={props.data} kind="output" />);
EndNode.displayName = 'EndNode';
