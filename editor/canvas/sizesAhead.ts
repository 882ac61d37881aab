// A node's size and handle places, known before it is drawn. Every kind breaks its text into lines with
// the export's metrics and sizes its box from them, so the box follows from the record; handed to the
// canvas library with the node, they spare it drawing every node once (in view or not) to measure it,
// and the connections are drawn in the same frame as their nodes.
import { Position, type NodeHandle } from '@xyflow/react';
import { nodeData, type FlowNode } from '../model/records';
import { nodeKindOf, nodeType } from '../kinds';
import type { Size } from '../kinds/types';
import type { TextEnv } from '../drawing/textLayout';
import type { Side } from '../drawing/geometry';
import { handleCentre } from '../drawing/handles';
import { validSize } from '../drawing/bounds';

const POSITION: Record<Side, Position> = {
  top: Position.Top,
  bottom: Position.Bottom,
  left: Position.Left,
  right: Position.Right,
};

/**
 * The node's box as the page lays it out (fractions kept: a rectangle grows by lines of 26.1 px). A known
 * size tells how many lines a rectangle holds; otherwise its text does.
 */
export function layoutBox(node: FlowNode, env: TextEnv): Size {
  return nodeKindOf(node.type).exportSize(node, env);
}

/** Boxes by kind, label and carried height, per text metrics: labels repeat, and each node is sized again once its record takes the size. */
const boxCaches = new WeakMap<TextEnv, Map<string, Size>>();
const BOX_CACHE_LIMIT = 50_000;

function cachedBox(node: FlowNode, env: TextEnv): Size {
  const label = nodeData(node).label;
  const height = node.measured?.height;
  if (label !== undefined && typeof label !== 'string') return layoutBox(node, env);
  let cache = boxCaches.get(env);
  if (!cache) boxCaches.set(env, (cache = new Map()));
  const key = `${nodeType(node.type)}\u0000${typeof height === 'number' ? height : ''}\u0000${label ?? ''}`;
  let box = cache.get(key);
  if (!box) {
    if (cache.size >= BOX_CACHE_LIMIT) cache.clear();
    box = layoutBox(node, env);
    cache.set(key, box);
  }
  return box;
}

/** The handles of a node of `type` laid out at `box`, where the page draws them (`size`: their diameter). */
export function handlesAhead(type: unknown, box: Size, size: number): NodeHandle[] {
  const kind = nodeKindOf(type);
  return kind.handles.map((handle) => {
    const centre = handleCentre(handle.side, box.width, box.height, kind.anchor?.(handle.side, box.width, box.height));
    return {
      id: handle.id,
      type: handle.role,
      position: POSITION[handle.side],
      x: centre.x - size / 2,
      y: centre.y - size / 2,
      width: size,
      height: size,
    };
  });
}

/**
 * What the canvas is given ahead for a node: the size the page would measure (its box rounded to whole
 * pixels, as element sizes are read) unless the record carries one, and the handles on its box.
 * `fresh` tells that the record has no size of its own yet, which the canvas then reports.
 */
export function sizedAhead(
  node: FlowNode,
  env: TextEnv,
  handleSize: number,
): { measured: { width: number; height: number }; handles: NodeHandle[]; fresh: boolean } {
  const carried = validSize(node.measured) ? node.measured : null;
  const box = cachedBox(carried ? node : { ...node, measured: undefined }, env);
  const measured = carried ?? { width: Math.round(box.width), height: Math.round(box.height) };
  return { measured, handles: handlesAhead(node.type, box, handleSize), fresh: carried === null };
}
