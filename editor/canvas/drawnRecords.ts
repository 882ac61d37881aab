// What the canvas component is given for each record, and what it reports back, as plain data.
import {
  edgeData,
  isRecord,
  nodeData,
  type EdgeChange,
  type FlowEdge,
  type FlowNode,
  type NodeChange,
} from '../model/records';
import { inPlaceChanges } from '../model/diagram';
import { validSize } from '../drawing/bounds';
import { plainEdgeStyle } from '../drawing/edgeStyle';
import { edgeType, nodeType } from '../kinds';

/** The node as the canvas component draws it: the drawing kind and only the keys that drawing reads. */
export interface DrawnNode {
  [key: string]: unknown;
  id: string;
  type: string;
  data: Record<string, unknown>;
  position: { x: number; y: number };
  measured?: { width?: number; height?: number };
  selected?: boolean;
  dragging?: boolean;
}

export interface DrawnEdge {
  [key: string]: unknown;
  id: string;
  source: string;
  target: string;
  sourceHandle?: string | null;
  targetHandle?: string | null;
  type: string;
  data: Record<string, unknown>;
  label?: string;
  animated?: boolean;
  reconnectable: boolean;
  selected?: boolean;
  style?: Record<string, unknown>;
}

/**
 * Keys such as a node's `style` (which records the last fill and must not be drawn) or sizes and flags
 * carried in from a file are left out, so the component only sees what our drawings define.
 */
export function drawnNode(node: FlowNode): DrawnNode {
  const drawn: DrawnNode = { id: node.id, type: nodeType(node.type), data: nodeData(node), position: node.position };
  // A size that is not a pair of positive numbers is no size: the canvas measures the node itself
  // (given one, it kept re-measuring against it without end).
  if (validSize(node.measured)) drawn.measured = node.measured;
  if (node.selected !== undefined) drawn.selected = node.selected === true;
  if (node.dragging !== undefined) drawn.dragging = node.dragging === true;
  return drawn;
}

/** The connection overlaid with the default options: `editable`, reconnectable, an open arrow. */
export function drawnEdge(edge: FlowEdge): DrawnEdge {
  const drawn: DrawnEdge = {
    id: edge.id,
    source: edge.source,
    target: edge.target,
    type: edgeType(edge.type),
    data: isRecord(edge.data) ? edgeData(edge) : { markerType: 'open-arrow' },
    reconnectable: edge.reconnectable !== false,
  };
  if (edge.sourceHandle !== undefined) drawn.sourceHandle = edge.sourceHandle;
  if (edge.targetHandle !== undefined) drawn.targetHandle = edge.targetHandle;
  if (typeof edge.label === 'string') drawn.label = edge.label;
  if (edge.animated === true) drawn.animated = true;
  if (edge.selected !== undefined) drawn.selected = edge.selected === true;
  const style = plainEdgeStyle(edge.style);
  if (style) drawn.style = style;
  return drawn;
}

/** Memoises per record, so an unchanged record keeps its drawn object and is not redrawn. */
export function cachedMapper<R extends object, D>(map: (record: R) => D): (record: R) => D {
  const cache = new WeakMap<R, D>();
  return (record) => {
    let drawn = cache.get(record);
    if (drawn === undefined) {
      drawn = map(record);
      cache.set(record, drawn);
    }
    return drawn;
  };
}

/** A list of records and what `map` made of each. */
export interface MappedList<R, D> {
  list: readonly R[];
  map: (record: R) => D;
  drawn: readonly D[];
}

/**
 * `list.map(map)`, made from an earlier answer of the same `map` when `list` only replaced some of that
 * list's records in their places (a drag, every frame): only those are mapped again.
 */
export function mappedInPlace<R, D>(
  before: MappedList<R, D> | null,
  list: readonly R[],
  map: (record: R) => D,
): MappedList<R, D> {
  const changed = before && before.map === map ? inPlaceChanges(before.list, list) : null;
  if (!before || !changed) return { list, map, drawn: list.map(map) };
  const drawn = before.drawn.slice();
  for (const i of changed.at) drawn[i] = map(list[i]!);
  return { list, map, drawn };
}

/**
 * Gives a drawn record its accessible name: the same object while the record and the name stay (a
 * connection's name follows its end nodes' labels, which change apart from it).
 */
export function namedRecords<D extends object>(): (drawn: D, name: string) => D {
  const cache = new WeakMap<D, D & { ariaLabel: string }>();
  return (drawn, name) => {
    const hit = cache.get(drawn);
    if (hit && hit.ariaLabel === name) return hit;
    const named = { ...drawn, ariaLabel: name };
    cache.set(drawn, named);
    return named;
  };
}

/**
 * Whether two node lists hold the same nodes in the same order with the same kinds and data: what names
 * a connection (its ends' kinds and labels) is then the same, whatever moved.
 */
export function sameNamedNodes(a: readonly FlowNode[], b: readonly FlowNode[]): boolean {
  // Moves, sizes and selection keep every record's kind and data (a drag, every frame).
  if (inPlaceChanges(a, b)) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i]!;
    const y = b[i]!;
    if (x !== y && (x.id !== y.id || x.type !== y.type || x.data !== y.data)) return false;
  }
  return true;
}

/**
 * Whether two connection lists hold the same connections in the same order between the same handles:
 * the handles in use and the spread of ends at a point are then the same, whatever else changed (a
 * route, a label, a selection).
 */
export function sameEdgeEnds(a: readonly FlowEdge[], b: readonly FlowEdge[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i]!;
    const y = b[i]!;
    if (
      x !== y &&
      (x.id !== y.id ||
        x.source !== y.source ||
        x.target !== y.target ||
        (x.sourceHandle ?? null) !== (y.sourceHandle ?? null) ||
        (x.targetHandle ?? null) !== (y.targetHandle ?? null))
    ) {
      return false;
    }
  }
  return true;
}

interface LibraryChange {
  type: string;
  id: string;
  selected?: boolean;
  position?: { x: number; y: number };
  dragging?: boolean;
  dimensions?: { width: number; height: number };
}

/** The component's node changes as our change set; kinds we do not take are dropped. */
export function nodeChangesFrom(changes: Iterable<LibraryChange>): NodeChange[] {
  const out: NodeChange[] = [];
  for (const c of changes) {
    switch (c.type) {
      case 'select':
        out.push({ type: 'select', id: c.id, selected: c.selected === true });
        break;
      case 'position': {
        const change: NodeChange = { type: 'position', id: c.id };
        if (c.position) change.position = { x: c.position.x, y: c.position.y };
        if (c.dragging !== undefined) change.dragging = c.dragging;
        out.push(change);
        break;
      }
      case 'dimensions':
        if (c.dimensions) {
          out.push({
            type: 'dimensions',
            id: c.id,
            dimensions: { width: Math.round(c.dimensions.width), height: Math.round(c.dimensions.height) },
          });
        }
        break;
      case 'remove':
        out.push({ type: 'remove', id: c.id });
        break;
    }
  }
  return out;
}

export function edgeChangesFrom(changes: Iterable<LibraryChange>): EdgeChange[] {
  const out: EdgeChange[] = [];
  for (const c of changes) {
    if (c.type === 'select') out.push({ type: 'select', id: c.id, selected: c.selected === true });
    else if (c.type === 'remove') out.push({ type: 'remove', id: c.id });
  }
  return out;
}
