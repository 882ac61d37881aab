// The graph a Mermaid text describes, as Mermaid sees it: nodes with their shapes and texts, links with their
// arrows and texts, subgraph members. Two texts with the same shape draw the same chart.
import { parseFlowchart } from './syntax';
import { decodeText } from './text';
import { shapeMapping } from './shapes';

export interface GraphShape {
  nodes: string[];
  edges: string[];
  subgraphs: string[];
}

export function graphShape(text: string): GraphShape {
  const g = parseFlowchart(text);
  const nodes = [...g.nodes.values()].map((n) => {
    const shape = n.shape;
    const kind = !shape
      ? '[]'
      : shape.open === '@'
        ? `@${shapeMapping(shape).cls}:${shape.name}`
        : shape.open + shape.close;
    const label = !shape
      ? n.id
      : shape.open === '@'
        ? decodeText(shape.labelRaw ?? `"${n.id}"`).text
        : decodeText(shape.raw).text;
    return JSON.stringify([n.id, kind, label, n.classes]);
  });
  const edges = g.edges.map((e) =>
    JSON.stringify([
      e.source,
      e.target,
      e.arrow,
      e.labelRaw === undefined ? null : decodeText(e.labelRaw).text,
      e.edgeId ?? null,
    ]),
  );
  const subgraphs = g.subgraphs.map((s) => JSON.stringify([s.header, [...s.members].sort()]));
  return { nodes: nodes.sort(), edges, subgraphs };
}
