// Mapping between the diagram lists and the layered layout engine: the request it is given and how its
// answer is laid onto the lists. No engine and no React here.
import { findHandle, nodeKindOf } from '../kinds';
import type { Side } from '../canvas/geometry';

/** The parts of a node record the layout reads or writes; other keys are carried along untouched. */
export interface LayoutNode {
  id: string;
  type?: string;
  position: { x: number; y: number };
  measured?: { width?: number; height?: number };
}

/** The parts of a connection record the layout reads or writes. */
export interface LayoutEdge {
  id: string;
  source: string;
  target: string;
  type?: string;
  sourceHandle?: string | null;
  targetHandle?: string | null;
}

export interface LayoutPort {
  id: string;
  layoutOptions: Record<string, string>;
}

export interface LayoutChild {
  id: string;
  width: number;
  height: number;
  layoutOptions?: Record<string, string>;
  ports?: LayoutPort[];
}

export interface LayoutRequest {
  id: 'root';
  layoutOptions: Record<string, string>;
  children: LayoutChild[];
  edges: { id: string; sources: [string]; targets: [string] }[];
}

export const LAYOUT_OPTIONS: Readonly<Record<string, string>> = Object.freeze({
  'elk.algorithm': 'layered',
  'elk.direction': 'DOWN',
  'elk.spacing.nodeNode': '60',
  'elk.layered.spacing.nodeNodeBetweenLayers': '80',
  'elk.layered.edgeRouting': 'POLYLINE',
  'elk.layered.mergeEdges': 'true',
});

function finite(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** The size the engine places a node with, as its kind decides from the last measured size. */
export function layoutSize(node: LayoutNode): { width: number; height: number } {
  return nodeKindOf(node.type).layoutSize(node.measured);
}

const PORT_SIDE: Record<Side, string> = { top: 'NORTH', bottom: 'SOUTH', left: 'WEST', right: 'EAST' };
const SIDE_ORDER: readonly Side[] = ['top', 'right', 'bottom', 'left'];

/** The engine's name of the port on `side` of node `nodeId` (the node id last, so ids of any form stay apart). */
export function portId(nodeId: string, side: Side): string {
  return `port:${side}:${nodeId}`;
}

/** Options of a node with ports: its ports stay on the sides they are drawn on. */
const PORT_NODE_OPTIONS: Readonly<Record<string, string>> = Object.freeze({
  'org.eclipse.elk.portConstraints': 'FIXED_SIDE',
});

/**
 * The request: every node with its size, every connection between the ports of the handles it uses (one
 * port per side in use, on that side), so the engine keeps a branch leaving the left point on the left.
 * A connection end whose node or handle is unknown is given as the node itself.
 */
export function buildLayoutRequest(nodes: readonly LayoutNode[], edges: readonly LayoutEdge[]): LayoutRequest {
  const kinds = new Map(nodes.map((node) => [node.id, node.type]));
  const sidesInUse = new Map<string, Set<Side>>();
  const end = (nodeId: string, role: 'source' | 'target', handle: unknown): string => {
    const def = kinds.has(nodeId) && findHandle(kinds.get(nodeId), role, typeof handle === 'string' ? handle : null);
    if (!def) return nodeId;
    let sides = sidesInUse.get(nodeId);
    if (!sides) sidesInUse.set(nodeId, (sides = new Set()));
    sides.add(def.side);
    return portId(nodeId, def.side);
  };
  const requestEdges = edges.map((edge) => ({
    id: edge.id,
    sources: [end(edge.source, 'source', edge.sourceHandle)] as [string],
    targets: [end(edge.target, 'target', edge.targetHandle)] as [string],
  }));
  return {
    id: 'root',
    layoutOptions: { ...LAYOUT_OPTIONS },
    children: nodes.map((node) => {
      const child: LayoutChild = { id: node.id, ...layoutSize(node) };
      const sides = sidesInUse.get(node.id);
      if (sides) {
        child.layoutOptions = { ...PORT_NODE_OPTIONS };
        child.ports = SIDE_ORDER.filter((side) => sides.has(side)).map((side) => ({
          id: portId(node.id, side),
          // A port option: a side port (left or right in a downward layout) stays on its side.
          layoutOptions: {
            'org.eclipse.elk.port.side': PORT_SIDE[side],
            'org.eclipse.elk.layered.allowNonFlowPortsToSwitchSides': 'false',
          },
        }));
      }
      return child;
    }),
    edges: requestEdges,
  };
}

/** Positions by node id from the engine's answer; a missing or non-numeric coordinate counts as 0. */
export function answerPositions(answer: unknown): Map<string, { x: number; y: number }> {
  const positions = new Map<string, { x: number; y: number }>();
  const children = (answer as { children?: unknown } | null | undefined)?.children;
  if (!Array.isArray(children)) return positions;
  for (const child of children) {
    if (!child || typeof child !== 'object') continue;
    const { id, x, y } = child as { id?: unknown; x?: unknown; y?: unknown };
    if (typeof id !== 'string') continue;
    positions.set(id, { x: finite(x) ? x : 0, y: finite(y) ? y : 0 });
  }
  return positions;
}

/**
 * Moves the nodes the answer placed; nodes it does not know (added while the engine ran) keep theirs.
 * Returns a new list whose untouched records (also those already in place) are the same objects, so
 * the canvas redraws only what moved.
 */
export function applyLayoutPositions<N extends LayoutNode>(nodes: readonly N[], answer: unknown): N[] {
  const positions = answerPositions(answer);
  return nodes.map((node) => {
    const position = positions.get(node.id);
    if (!position || (Object.is(node.position?.x, position.x) && Object.is(node.position?.y, position.y))) return node;
    return { ...node, position };
  });
}

/**
 * Every connection gets the editor's own drawing after a layout, including ones made meanwhile; one that
 * has it already stays the same object.
 */
export function makeEdgesEditable<E extends LayoutEdge>(edges: readonly E[]): E[] {
  return edges.map((edge) => (edge.type === 'editable' ? edge : { ...edge, type: 'editable' }));
}

/**
 * A small chart of every kind, with branches, side points and a loop back: laid out once after start-up so
 * that the engine's code is compiled before the user's first layout, which then costs only its own work.
 */
export function warmUpRequest(): LayoutRequest {
  const types = ['input', 'default', 'condition', 'default', 'default', 'condition', 'default', 'output'];
  const nodes: LayoutNode[] = [];
  const edges: LayoutEdge[] = [];
  for (let i = 0; i < 32; i++) {
    nodes.push({ id: `w${i}`, type: types[i % types.length], position: { x: 0, y: 0 } });
    if (i > 0) edges.push({ id: `w${i - 1}-${i}`, source: `w${i - 1}`, target: `w${i}` });
    if (i % 8 === 2 && i + 3 < 32) {
      edges.push({ id: `w${i}-r`, source: `w${i}`, target: `w${i + 3}`, sourceHandle: 'right-out' });
      edges.push({ id: `w${i}-l`, source: `w${i + 4}`, target: `w${i}`, targetHandle: 'right-in' });
    }
  }
  return buildLayoutRequest(nodes, edges);
}
