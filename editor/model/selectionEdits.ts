// Edits of everything selected at once: select all, delete, and the clipboard of several nodes with the
// connections between them. The selection is the records' `selected` flags, as the canvas keeps them.
import { connectionId, deepCopy, pasteNode } from './diagram';
import type { EdgeList, FlowEdge, FlowNode, NodeList } from './records';

/** Copied nodes and the connections that ran between them, as they were when copied. */
export interface NodeGroup {
  readonly nodes: readonly FlowNode[];
  readonly edges: readonly FlowEdge[];
}

export interface Lists {
  nodes: NodeList;
  edges: EdgeList;
}

export interface Pasted {
  nodes: FlowNode[];
  edges: FlowEdge[];
  nodeCounter: number;
}

const isSelected = (r: { selected?: boolean }) => r.selected === true;

/** The nodes whose `selected` flag is set, in list order. */
export function selectedNodes(nodes: NodeList): FlowNode[] {
  return nodes.filter(isSelected);
}

/** Whether any node or connection is selected. */
export function hasSelection(nodes: NodeList, edges: EdgeList): boolean {
  return nodes.some(isSelected) || edges.some(isSelected);
}

/** Sets `selected` on every record; records already selected, and lists with nothing to change, stay. */
export function selectAll(nodes: NodeList, edges: EdgeList): Lists {
  const select = <R extends { selected?: boolean }>(list: readonly R[]): readonly R[] =>
    list.every(isSelected) ? list : list.map((r) => (isSelected(r) ? r : { ...r, selected: true }));
  return { nodes: select(nodes), edges: select(edges) };
}

/**
 * Removes the selected nodes and connections, and the connections of removed nodes (as the canvas's
 * Delete key does). Lists with nothing to remove stay the same.
 */
export function deleteSelected(nodes: NodeList, edges: EdgeList): Lists {
  const gone = new Set(selectedNodes(nodes).map((n) => n.id));
  const keepEdge = (e: FlowEdge) => !isSelected(e) && !gone.has(e.source) && !gone.has(e.target);
  return {
    nodes: gone.size > 0 ? nodes.filter((n) => !gone.has(n.id)) : nodes,
    edges: edges.every(keepEdge) ? edges : edges.filter(keepEdge),
  };
}

/**
 * Deep copies of the selected nodes and of every connection whose two ends are among them; null unless
 * at least two nodes are selected (one node is the single-node clipboard's).
 */
export function copyGroup(nodes: NodeList, edges: EdgeList): NodeGroup | null {
  const chosen = selectedNodes(nodes);
  if (chosen.length < 2) return null;
  const ids = new Set(chosen.map((n) => n.id));
  const inner = edges.filter((e) => ids.has(e.source) && ids.has(e.target));
  return { nodes: deepCopy(chosen), edges: deepCopy(inner) };
}

function deselect<R extends { selected?: boolean }>(list: readonly R[]): R[] {
  return list.map((r) => (isSelected(r) ? { ...r, selected: false } : r));
}

/**
 * Appends copies of the group's nodes and connections: each node as the single-node paste makes it
 * (next free "node-N" id, moved by `offset`), each connection re-attached to the copies of its ends
 * with the id a drawn connection would get. The copies become the selection; everything else is
 * deselected. The group itself is not changed, so every paste of one copy lands at the same place.
 */
export function pasteGroup(
  nodes: NodeList,
  edges: EdgeList,
  nodeCounter: number,
  group: NodeGroup,
  offset: { x: number; y: number } = { x: 40, y: 40 },
): Pasted {
  let nextNodes: FlowNode[] = deselect(nodes);
  let counter = nodeCounter;
  const newId = new Map<string, string>();
  for (const node of group.nodes) {
    const made = pasteNode(nextNodes, counter, node, offset);
    const added = made.nodes[made.nodes.length - 1];
    made.nodes[made.nodes.length - 1] = { ...added, selected: true };
    newId.set(node.id, added.id);
    nextNodes = made.nodes;
    counter = made.nodeCounter;
  }
  const nextEdges: FlowEdge[] = deselect(edges);
  for (const edge of group.edges) {
    const source = newId.get(edge.source);
    const target = newId.get(edge.target);
    if (source === undefined || target === undefined) continue;
    const conn = { source, target, sourceHandle: edge.sourceHandle ?? null, targetHandle: edge.targetHandle ?? null };
    const copy: FlowEdge = { ...deepCopy(edge), source, target, selected: true };
    copy.id = connectionId(conn, nextEdges);
    nextEdges.push(copy);
  }
  return { nodes: nextNodes, edges: nextEdges, nodeCounter: counter };
}

/**
 * Leaves `item` selected and nothing else, unless it is selected already (then the selection, perhaps
 * several records, stays as it is).
 */
export function selectItem(nodes: NodeList, edges: EdgeList, item: { type: 'node' | 'edge'; id: string }): Lists {
  const list: readonly { id: string; selected?: boolean }[] = item.type === 'node' ? nodes : edges;
  const target = list.find((r) => r.id === item.id);
  if (!target || isSelected(target)) return { nodes, edges };
  const only = <R extends { id: string; selected?: boolean }>(
    records: readonly R[],
    type: 'node' | 'edge',
  ): readonly R[] => {
    const wanted = (r: R) => type === item.type && r.id === item.id;
    if (!records.some((r) => isSelected(r) !== wanted(r))) return records;
    return records.map((r) => (isSelected(r) === wanted(r) ? r : { ...r, selected: wanted(r) }));
  };
  return { nodes: only(nodes, 'node'), edges: only(edges, 'edge') };
}
