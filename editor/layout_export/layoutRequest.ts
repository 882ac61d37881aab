// Mapping between the diagram lists and the layered layout engine: the request it is given and how its
// answer is laid onto the lists. No engine and no React here.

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
}

export interface LayoutRequest {
  id: 'root';
  layoutOptions: Record<string, string>;
  children: { id: string; width: number; height: number }[];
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

const CONDITION_SIZE = { width: 140, height: 80 };
const UNMEASURED_SIZE = { width: 120, height: 40 };

function finite(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** The size the engine places a node with: the diamond is fixed, every other kind as last measured. */
export function layoutSize(node: LayoutNode): { width: number; height: number } {
  if (node.type === 'condition') return { ...CONDITION_SIZE };
  const measured = node.measured;
  return {
    width: finite(measured?.width) ? measured.width : UNMEASURED_SIZE.width,
    height: finite(measured?.height) ? measured.height : UNMEASURED_SIZE.height,
  };
}

export function buildLayoutRequest(nodes: readonly LayoutNode[], edges: readonly LayoutEdge[]): LayoutRequest {
  return {
    id: 'root',
    layoutOptions: { ...LAYOUT_OPTIONS },
    children: nodes.map((node) => ({ id: node.id, ...layoutSize(node) })),
    edges: edges.map((edge) => ({ id: edge.id, sources: [edge.source], targets: [edge.target] })),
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
 * Returns a new list whose untouched records are the same objects.
 */
export function applyLayoutPositions<N extends LayoutNode>(nodes: readonly N[], answer: unknown): N[] {
  const positions = answerPositions(answer);
  return nodes.map((node) => {
    const position = positions.get(node.id);
    return position ? { ...node, position } : node;
  });
}

/** Every connection gets the editor's own drawing after a layout, including ones made meanwhile. */
export function makeEdgesEditable<E extends LayoutEdge>(edges: readonly E[]): E[] {
  return edges.map((edge) => ({ ...edge, type: 'editable' }));
}
