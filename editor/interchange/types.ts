// One small interface for every text format the editor reads and writes besides its own documents.
import type { EdgeList, FlowEdge, FlowNode, NodeList } from '../model/records';

export interface InterchangeImport {
  nodes: FlowNode[];
  edges: FlowEdge[];
  /** What could not be shown as the format shows it: kept (written back, not drawn) and approximated. */
  report: { kept: Record<string, number>; approximated: Record<string, number> };
  /** Every node's place came with the text: no layout is needed. */
  positioned: boolean;
}

export interface Interchange {
  name: string;
  /** File name endings, lower case, without the dot. */
  extensions: readonly string[];
  /** Throws an error naming the line and column when the text cannot be read. */
  read(text: string): InterchangeImport;
  write(nodes: NodeList, edges: EdgeList): string;
}
