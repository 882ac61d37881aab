// What a Mermaid text holds beyond our records, kept inside the records (`data.mermaid`) so the writer can
// give it back. Records are open JSON, so these travel through Save and Open unchanged.
import type { EdgeList, FlowEdge, FlowNode, JsonObject, NodeList } from '../../model/records';
import { edgeData, isRecord, nodeData } from '../../model/records';

export interface KeptSubgraph extends JsonObject {
  header: string;
  members: string[];
  inner: string[];
  parent: number | null;
}

export interface KeptStatementRecord extends JsonObject {
  text: string;
  /** The subgraph (index) it stood in, or null at the top. */
  subgraph: number | null;
}

/** The chart's own extras, held by its first node. */
export interface DocumentExtra extends JsonObject {
  head: string[];
  keyword: string;
  direction: string;
  subgraphs: KeptSubgraph[];
  kept: KeptStatementRecord[];
}

export interface NodeExtra extends JsonObject {
  /** The shape and text as written after the id, used while the label and type are still `label`/`type`. */
  def?: string;
  label?: string;
  type?: string;
  classes?: string[];
  doc?: DocumentExtra;
}

export interface EdgeExtra extends JsonObject {
  /** The link as written between its nodes (arrow and text), used while the label and look are unchanged. */
  link?: string;
  label?: string;
  lineStyle?: string;
  markerType?: string;
}

export function nodeExtra(node: FlowNode): NodeExtra {
  const extra = nodeData(node).mermaid;
  return isRecord(extra) ? (extra as NodeExtra) : {};
}

export function edgeExtra(edge: FlowEdge): EdgeExtra {
  const extra = edgeData(edge).mermaid;
  return isRecord(extra) ? (extra as EdgeExtra) : {};
}

function isDocumentExtra(value: unknown): value is DocumentExtra {
  return (
    isRecord(value) &&
    Array.isArray(value.head) &&
    typeof value.keyword === 'string' &&
    typeof value.direction === 'string' &&
    Array.isArray(value.subgraphs) &&
    Array.isArray(value.kept)
  );
}

/** The chart's extras from the first node that holds them. */
export function documentExtra(nodes: NodeList): DocumentExtra | undefined {
  for (const node of nodes) {
    const doc = nodeExtra(node).doc;
    if (isDocumentExtra(doc)) return doc;
  }
  return undefined;
}

/** Copies of the lists with no Mermaid extras: what a record holds apart from the text it came from. */
export function withoutExtras(nodes: NodeList, edges: EdgeList): { nodes: FlowNode[]; edges: FlowEdge[] } {
  const strip = <T extends FlowNode | FlowEdge>(record: T): T => {
    if (!isRecord(record.data) || !('mermaid' in record.data)) return record;
    const data = { ...record.data };
    delete data.mermaid;
    return { ...record, data };
  };
  return { nodes: nodes.map(strip), edges: edges.map(strip) };
}

/**
 * The nodes with the chart extras' subgraph members following renamed node ids, so a subgraph never takes
 * in a node of the same old name that was already there.
 */
export function renameInExtras(nodes: readonly FlowNode[], renamed: ReadonlyMap<string, string>): FlowNode[] {
  return nodes.map((node) => {
    const extra = nodeExtra(node);
    if (!isDocumentExtra(extra.doc)) return node;
    const doc: DocumentExtra = {
      ...extra.doc,
      subgraphs: extra.doc.subgraphs.map((sg) => ({ ...sg, members: sg.members.map((m) => renamed.get(m) ?? m) })),
    };
    return { ...node, data: { ...nodeData(node), mermaid: { ...extra, doc } } };
  });
}
