// A node whose size follows its text grows and shrinks about its centre, so a longer label does not
// push the shape off its column or onto the shape below.
import type { FlowNode, XY } from '../model/records';
import type { TextEnv } from '../drawing/textLayout';
import { nodeKindOf } from './index';

/** The size the node's kind gives it for its text alone (not what the canvas last measured). */
function textSize(node: FlowNode, env: TextEnv): { width: number; height: number } {
  const { measured: _measured, ...bare } = node;
  return nodeKindOf(node.type).exportSize(bare as FlowNode, env);
}

/**
 * Where `after` (the same node with a new label) goes so its centre stays where `before`'s was: moved
 * back by half of what its size grew, on each axis. The position stays when the size does not change.
 */
export function positionKeepingCentre(before: FlowNode, after: FlowNode, env: TextEnv): XY {
  const was = textSize(before, env);
  const now = textSize(after, env);
  const dx = (now.width - was.width) / 2;
  const dy = (now.height - was.height) / 2;
  if (dx === 0 && dy === 0) return after.position;
  return { x: after.position.x - dx, y: after.position.y - dy };
}
