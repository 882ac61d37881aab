// Which records a picture of the selection draws: the selected nodes and the connections among them, or
// the ends of the selected connections with those connections; the whole chart when nothing is selected.
import type { EdgeList, FlowEdge, FlowNode, NodeList } from '../model/records';

export function pictureRecords(nodes: NodeList, edges: EdgeList): { nodes: NodeList; edges: EdgeList } {
  const chosen = new Set(nodes.filter((n) => n.selected === true).map((n) => n.id));
  let pickedEdges: FlowEdge[];
  if (chosen.size > 0) {
    pickedEdges = edges.filter((e) => chosen.has(e.source) && chosen.has(e.target));
  } else {
    pickedEdges = edges.filter((e) => e.selected === true);
    if (pickedEdges.length === 0) return { nodes, edges };
    for (const e of pickedEdges) chosen.add(e.source).add(e.target);
  }
  const pickedNodes: FlowNode[] = nodes.filter((n) => chosen.has(n.id));
  return { nodes: pickedNodes, edges: pickedEdges };
}
