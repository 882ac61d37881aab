// Start: the rectangle with one outgoing point at the bottom.
import { memo } from 'react';
import type { NodeProps } from '@xyflow/react';
import { RectShape } from './RectNode';

export const StartNode = memo((props: NodeProps) => <RectShape id={props.id} data={props.data} kind="input" />);
StartNode.displayName = 'StartNode';
