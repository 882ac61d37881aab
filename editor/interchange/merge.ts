// Adding imported lists to a chart: ids made unique, placed beside what is there, selected alone.
import { uniqueId } from '../model/diagram';
import type { EdgeList, FlowEdge, FlowNode, NodeList } from '../model/records';
import { renameInExtras } from './mermaid/extras';

/** Space between the chart and what is added to its right. */
export const PASTE_GAP = 80;
/** The size a node is taken to have before it has been drawn. */
const UNMEASURED = { width: 150, height: 40 };

function box(node: FlowNode): { left: number; top: number; right: number; bottom: number } {
  const width = node.measured?.width ?? UNMEASURED.width;
  const height = node.measured?.height ?? UNMEASURED.height;
  return {
    left: node.position.x,
    top: node.position.y,
    right: node.position.x + width,
    bottom: node.position.y + height,
  };
}

function bounds(nodes: readonly FlowNode[]): { left: number; top: number; right: number; bottom: number } | null {
  if (nodes.length === 0) return null;
  const boxes = nodes.map(box);
  return {
    left: Math.min(...boxes.map((b) => b.left)),
    top: Math.min(...boxes.map((b) => b.top)),
    right: Math.max(...boxes.map((b) => b.right)),
    bottom: Math.max(...boxes.map((b) => b.bottom)),
  };
}

const deselect = <R extends { selected?: boolean }>(list: readonly R[]): R[] =>
  list.map((r) => (r.selected === true ? { ...r, selected: false } : r));

/**
 * The chart with `incoming` appended: node and connection ids that are taken get a free one (connections
 * follow their nodes), the incoming block sits right of the chart with their tops level, and it is the
 * selection; nothing else stays selected.
 */
export function appendImported(
  nodes: NodeList,
  edges: EdgeList,
  incomingNodes: readonly FlowNode[],
  incomingEdges: readonly FlowEdge[],
): { nodes: FlowNode[]; edges: FlowEdge[] } {
  const here = bounds(nodes);
  const there = bounds(incomingNodes);
  const dx = here && there ? here.right + PASTE_GAP - there.left : 0;
  const dy = here && there ? here.top - there.top : 0;
  const nextNodes = deselect(nodes);
  const renamed = new Map<string, string>();
  for (const node of incomingNodes) {
    const id = uniqueId(node.id, nextNodes);
    renamed.set(node.id, id);
    nextNodes.push({
      ...node,
      id,
      position: { ...node.position, x: node.position.x + dx, y: node.position.y + dy },
      selected: true,
    });
  }
  const changed = new Map([...renamed].filter(([from, to]) => from !== to));
  if (changed.size > 0) {
    const added = renameInExtras(nextNodes.slice(nodes.length), changed);
    nextNodes.splice(nodes.length, added.length, ...added);
  }
  const nextEdges = deselect(edges);
  for (const edge of incomingEdges) {
    nextEdges.push({
      ...edge,
      id: uniqueId(edge.id, nextEdges),
      source: renamed.get(edge.source) ?? edge.source,
      target: renamed.get(edge.target) ?? edge.target,
      selected: true,
    });
  }
  return { nodes: nextNodes, edges: nextEdges };
}

/** The selected nodes and the connections between them, or the whole chart when no node is selected. */
export function selectedOrAll(nodes: NodeList, edges: EdgeList): { nodes: NodeList; edges: EdgeList } {
  const chosen = nodes.filter((n) => n.selected === true);
  if (chosen.length === 0) return { nodes, edges };
  const ids = new Set(chosen.map((n) => n.id));
  return { nodes: chosen, edges: edges.filter((e) => ids.has(e.source) && ids.has(e.target)) };
}
