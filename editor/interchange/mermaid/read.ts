// Mermaid flowchart text → our lists, with what has no equivalent kept in `data.mermaid` and reported.
import type { EdgeData, FlowEdge, FlowNode, JsonObject, NodeData } from '../../model/records';
import { jsonText, readDocument } from '../../model/documentText';
import { isRecord } from '../../model/records';
import { NEW_NODE_DATA } from '../../kinds/shared/newNode';
import type { DocumentExtra, EdgeExtra, NodeExtra } from './extras';
import { parseFlowchart, type FlowchartSyntax, type ShapeSyntax } from './syntax';
import { shapeMapping, typeOf } from './shapes';
import { decodeText } from './text';
import { BLOCK_PREFIX, canonicalDef, canonicalLink, mermaidIds, styleLines } from './write';

/** What an import could not show as Mermaid would: counts by kind, with a detail where one helps. */
export interface ImportReport {
  /** Kept in the document and written back, not drawn: `subgraph`, `classDef`, `style`, `click`, ... */
  kept: Record<string, number>;
  /** Drawn differently: `shape:<name>`, `direction:<LR>`, `thick`, `invisible`, `head:o`, `head:x`, `both`. */
  approximated: Record<string, number>;
}

export interface MermaidImport {
  nodes: FlowNode[];
  edges: FlowEdge[];
  report: ImportReport;
  /** Every node's place came from our own comment block: no layout is needed. */
  positioned: boolean;
}

const YES = new Set(['yes', 'y', 'true', 'ok', '是', '是的', '对', '成功']);
const NO = new Set(['no', 'n', 'false', '否', '不', '不是', '失败']);

function shapeDef(shape: ShapeSyntax | undefined): string {
  if (!shape) return '';
  return shape.open === '@' ? `@{${shape.raw}}` : shape.open + shape.raw + shape.close;
}

function shapeText(id: string, shape: ShapeSyntax | undefined): { text: string; markdown: boolean } {
  if (!shape) return { text: id, markdown: false };
  if (shape.open === '@')
    return shape.labelRaw !== undefined ? decodeText(shape.labelRaw) : { text: id, markdown: false };
  return decodeText(shape.raw);
}

function count(into: Record<string, number>, key: string, n = 1): void {
  into[key] = (into[key] ?? 0) + n;
}

/** What the arrow draws as: dotted or solid, a head or none, and what it approximates. */
function arrowLook(arrow: string): { lineStyle: string; markerType: string; approximated: string[] } {
  const approximated: string[] = [];
  if (arrow.startsWith('~')) approximated.push('invisible');
  if (arrow.includes('=')) approximated.push('thick');
  const first = arrow[0]!;
  const last = arrow[arrow.length - 1]!;
  const startHead = first === '<' || first === 'o' || first === 'x';
  if (startHead) approximated.push('both');
  if (last === 'o' || last === 'x') approximated.push(`head:${last}`);
  return {
    lineStyle: arrow.includes('.') ? 'dotted' : 'solid',
    markerType: last === '>' ? 'open-arrow' : 'none',
    approximated,
  };
}

interface Block {
  nodes: Map<string, JsonObject>;
  edges: Map<number, { source: string; target: string; rest: JsonObject }>;
}

function readBlock(g: FlowchartSyntax): Block {
  const block: Block = { nodes: new Map(), edges: new Map() };
  g.kept = g.kept.filter((s) => {
    if (s.keyword !== '%%' || !s.text.startsWith(BLOCK_PREFIX)) return true;
    const body = s.text.slice(BLOCK_PREFIX.length).trim();
    const m = /^(node) (\S+) (\{.*\})$/.exec(body) ?? /^(edge) (\d+) (\S+) (\S+) (\{.*\})$/.exec(body);
    if (!m) return false;
    let rest: unknown;
    try {
      rest = JSON.parse(m[m.length - 1]!);
    } catch {
      return false;
    }
    if (!isRecord(rest)) return false;
    if (m[1] === 'node') block.nodes.set(m[2]!, rest);
    else block.edges.set(Number(m[2]), { source: m[3]!, target: m[4]!, rest });
    return false;
  });
  return block;
}

/** A node as the comment block describes it, with the text's label. */
function restoredNode(rest: JsonObject, label: string): FlowNode | null {
  if (typeof rest.id !== 'string' || !isRecord(rest.position)) return null;
  const { keepLabel, ...record } = rest;
  if (keepLabel !== true) record.data = { ...(isRecord(record.data) ? record.data : {}), label };
  return record as FlowNode;
}

/**
 * Reads Mermaid flowchart text. Throws `MermaidSyntaxError` (line, column) on text it cannot read; nothing
 * is half-read. Nodes without a place from our comment block sit at 0,0 for the layout to place.
 */
export function readMermaid(text: string): MermaidImport {
  const g = parseFlowchart(text);
  const block = readBlock(g);
  const read = build(g, block);
  if (block.nodes.size === 0 && block.edges.size === 0) return read;
  // A comment block edited by hand may give two records one id, or a place that is no place: the text
  // alone is read then, and the block's loss is told.
  if (drawable(read)) return read;
  const plain = build(g, { nodes: new Map(), edges: new Map() });
  count(plain.report.approximated, 'places');
  return plain;
}

/** The lists pass the document reader's checks (ids, places, ends), as an opened file must. */
function drawable(read: MermaidImport): boolean {
  try {
    readDocument(jsonText({ nodes: read.nodes, edges: read.edges }));
    return true;
  } catch {
    return false;
  }
}

function build(g: FlowchartSyntax, block: Block): MermaidImport {
  const report: ImportReport = { kept: {}, approximated: {} };
  const incoming = new Map<string, number>();
  const outgoing = new Map<string, number>();
  for (const e of g.edges) {
    if (e.arrow.startsWith('~')) continue;
    outgoing.set(e.source, (outgoing.get(e.source) ?? 0) + 1);
    incoming.set(e.target, (incoming.get(e.target) ?? 0) + 1);
  }

  const nodes: FlowNode[] = [];
  for (const n of g.nodes.values()) {
    const mapping = shapeMapping(n.shape);
    if (mapping.approximated) count(report.approximated, `shape:${mapping.approximated}`);
    const type = typeOf(mapping.cls, incoming.get(n.id) ?? 0, outgoing.get(n.id) ?? 0);
    if (mapping.cls === 'terminal' && type === undefined) count(report.approximated, 'shape:terminal');
    const { text: label, markdown } = shapeText(n.id, n.shape);
    if (markdown) count(report.kept, 'markdown');
    const data: NodeData = { label, ...NEW_NODE_DATA };
    if (type === 'condition') Object.assign(data, { condition: '', yesLabel: 'Yes', noLabel: 'No' });
    const extra: NodeExtra = {};
    const def = shapeDef(n.shape);
    if (def !== canonicalDef(n.id, type, label)) Object.assign(extra, { def, label, type: type ?? '' });
    if (n.classes.length > 0) {
      extra.classes = n.classes;
      count(report.kept, 'class');
    }
    if (Object.keys(extra).length > 0) data.mermaid = extra;
    nodes.push({ id: n.id, ...(type !== undefined ? { type } : {}), data, position: { x: 0, y: 0 } });
  }

  const byId = new Map(nodes.map((n) => [n.id, n]));
  const edgeIds = new Set<string>();
  const edges: FlowEdge[] = g.edges.map((e) => {
    const look = arrowLook(e.arrow);
    for (const a of look.approximated) count(report.approximated, a);
    const decoded = e.labelRaw !== undefined ? decodeText(e.labelRaw) : undefined;
    if (decoded?.markdown) count(report.kept, 'markdown');
    const label = decoded?.text ?? '';
    const data: EdgeData = { markerType: look.markerType };
    if (look.lineStyle !== 'solid') data.lineStyle = look.lineStyle;
    const written = writtenLink(e.arrow, e.labelRaw, e.labelForm);
    const link = e.edgeId !== undefined ? ` ${e.edgeId}@${written.trimStart()}` : written;
    const extra: EdgeExtra = {};
    if (link !== canonicalLink(look.lineStyle, look.markerType, label)) {
      Object.assign(extra, { link, label, lineStyle: look.lineStyle, markerType: look.markerType });
    }
    if (Object.keys(extra).length > 0) data.mermaid = extra;
    let id = e.edgeId ?? `e-${e.source}-${e.target}`;
    const base = id;
    for (let n = 2; edgeIds.has(id); n++) id = `${base}-${n}`;
    edgeIds.add(id);
    const edge: FlowEdge = {
      id,
      source: e.source,
      target: e.target,
      type: 'editable',
      reconnectable: true,
      data,
      ...(label !== '' ? { label } : {}),
    };
    // A decision's Yes-like branch leaves from its left point, its No-like branch from its right.
    const from = byId.get(e.source);
    if (from?.type === 'condition' && label !== '') {
      const word = label.trim().toLowerCase();
      const side = YES.has(word) ? 'yes' : NO.has(word) ? 'no' : null;
      if (side) {
        edge.sourceHandle = side === 'yes' ? 'left-out' : 'right-out';
        (from.data as NodeData)[side === 'yes' ? 'yesLabel' : 'noLabel'] = label;
      }
    }
    return edge;
  });

  // Our own comment block restores each record's place and everything the text does not say.
  const ids = mermaidIds(nodes);
  let positioned = nodes.length > 0;
  const restoredIds = new Map<string, string>();
  const finalNodes = nodes.map((node) => {
    const rest = block.nodes.get(node.id);
    const restored = rest ? restoredNode(rest, (node.data as NodeData).label ?? '') : null;
    if (!restored) {
      positioned = false;
      return node;
    }
    const extra = (node.data as NodeData).mermaid;
    if (extra !== undefined && isRecord(restored.data)) restored.data = { ...restored.data, mermaid: extra };
    restoredIds.set(node.id, restored.id);
    return restored;
  });
  const finalEdges = edges.map((edge, index) => {
    const saved = block.edges.get(index);
    if (!saved || saved.source !== edge.source || saved.target !== edge.target) return edge;
    const { keepLabel, ...rest } = saved.rest;
    const restored = { ...rest, source: edge.source, target: edge.target } as FlowEdge;
    if (keepLabel !== true) {
      if (edge.label !== undefined) restored.label = edge.label;
      else if (restored.label === '') delete restored.label;
    }
    if (typeof restored.id !== 'string') return edge;
    const extra = (edge.data as EdgeData).mermaid;
    if (extra !== undefined && isRecord(restored.data)) restored.data = { ...restored.data, mermaid: extra };
    return restored;
  });
  for (const edge of finalEdges) {
    edge.source = restoredIds.get(edge.source) ?? edge.source;
    edge.target = restoredIds.get(edge.target) ?? edge.target;
  }

  const doc = documentOf(g, block.nodes.size > 0 ? styleLines(finalNodes, finalEdges, remap(ids, restoredIds)) : []);
  countKept(doc, report);
  if (doc && finalNodes.length > 0) {
    const first = finalNodes[0]!;
    const data = isRecord(first.data) ? first.data : {};
    const extra = isRecord(data.mermaid) ? data.mermaid : {};
    finalNodes[0] = { ...first, data: { ...data, mermaid: { ...extra, doc } } };
  }
  const direction = g.direction === 'TB' || g.direction === 'TD' || g.direction === '' ? '' : g.direction;
  if (direction !== '') count(report.approximated, `direction:${direction}`);
  return { nodes: finalNodes, edges: finalEdges, report, positioned: positioned && block.nodes.size > 0 };
}

/** The written ids keyed by the restored records' ids. */
function remap(ids: Map<string, string>, restored: Map<string, string>): Map<string, string> {
  const out = new Map<string, string>();
  for (const [written, mid] of ids) out.set(restored.get(written) ?? written, mid);
  return out;
}

function writtenLink(arrow: string, labelRaw: string | undefined, form: 'pipe' | 'inline' | undefined): string {
  if (labelRaw === undefined) return ` ${arrow} `;
  if (form === 'pipe') return ` ${arrow}|${labelRaw}| `;
  // The text form: `-- t -->`, `== t ==>`, `-. t .->`.
  const head = /^[<ox](?=[-=.])/.exec(arrow)?.[0] ?? '';
  const body = arrow.slice(head.length);
  const open = body.startsWith('=') ? '==' : body.startsWith('-.') ? '-.' : '--';
  const close = open === '-.' ? body.slice(1) : body;
  return ` ${head}${open} ${labelRaw} ${close} `;
}

/** The chart's extras; undefined when there is nothing beyond a plain `flowchart TD`. */
function documentOf(g: FlowchartSyntax, generated: string[]): DocumentExtra | undefined {
  const ours = new Set(generated);
  const kept = g.kept
    .filter((s) => !ours.has(s.text))
    .map((s) => ({ text: s.text, subgraph: s.subgraph, keyword: s.keyword }));
  const doc: DocumentExtra = {
    head: g.head,
    keyword: g.keyword,
    direction: g.direction,
    subgraphs: g.subgraphs.map((s, i) => ({
      header: s.header,
      members: memberOrder(g, i),
      inner: s.inner,
      parent: s.parent,
    })),
    kept: kept.map(({ text, subgraph }) => ({ text, subgraph })),
  };
  const plain =
    doc.head.length === 0 &&
    doc.keyword === 'flowchart' &&
    doc.direction === 'TD' &&
    doc.subgraphs.length === 0 &&
    doc.kept.length === 0;
  return plain ? undefined : doc;
}

/** A subgraph's members in the order the writer names them: its own first, then each nested one's. */
function memberOrder(g: FlowchartSyntax, index: number): string[] {
  const children = g.subgraphs.map((s, i) => (s.parent === index ? i : -1)).filter((i) => i >= 0);
  const nested = children.map((i) => memberOrder(g, i));
  const inNested = new Set(nested.flat());
  const own = g.subgraphs[index]!.members.filter((m) => !inNested.has(m));
  return [...new Set([...own, ...nested.flat()])];
}

const KEPT_NAMES: Readonly<Record<string, string>> = {
  accTitle: 'accessibility',
  accDescr: 'accessibility',
};

function countKept(doc: DocumentExtra | undefined, report: ImportReport): void {
  if (!doc) return;
  if (doc.subgraphs.length > 0) count(report.kept, 'subgraph', doc.subgraphs.length);
  if (doc.head.length > 0) count(report.kept, 'config');
  for (const s of doc.kept) {
    const word = /^(%%|\w+)/.exec(s.text)?.[1] ?? '';
    if (word === '%%') continue;
    count(report.kept, KEPT_NAMES[word] ?? word);
  }
}
