// Our lists → Mermaid flowchart text: one node per line in list order, then the links in list order, then
// looks, then what an import kept, then a `%% plotmarch:` block that lets our own import restore the drawing.
import type { EdgeList, FlowEdge, FlowNode, JsonObject, NodeList } from '../../model/records';
import { edgeData, isRecord, nodeData } from '../../model/records';
import { documentExtra, edgeExtra, nodeExtra, type DocumentExtra } from './extras';
import { bracketsFor, normalType } from './shapes';
import { encodeText } from './text';

/** Words that begin a statement: a node may not be called so. */
const RESERVED = new Set([
  'end',
  'subgraph',
  'graph',
  'flowchart',
  'direction',
  'classDef',
  'class',
  'style',
  'linkStyle',
  'click',
  'accTitle',
  'accDescr',
]);

const SAFE_ID = /^[\p{L}\p{N}_]+(?:[-.][\p{L}\p{N}_]+)*$/u;

/** Each node's Mermaid id: its own when Mermaid can read it back as it is, else a tidied, unique one. */
export function mermaidIds(nodes: NodeList): Map<string, string> {
  const out = new Map<string, string>();
  const used = new Set<string>();
  const pending: FlowNode[] = [];
  // Ids that are fine keep themselves first, so a tidied id never takes one of theirs.
  for (const node of nodes) {
    if (SAFE_ID.test(node.id) && !RESERVED.has(node.id) && !used.has(node.id)) {
      out.set(node.id, node.id);
      used.add(node.id);
    } else pending.push(node);
  }
  for (const node of pending) {
    if (out.has(node.id)) continue;
    let base = node.id.replace(/[^\p{L}\p{N}_]+/gu, '_').replace(/^_+|_+$/g, '');
    if (base === '' || RESERVED.has(base)) base = `n_${base}`;
    let id = base;
    for (let n = 2; used.has(id); n++) id = `${base}_${n}`;
    out.set(node.id, id);
    used.add(id);
  }
  return out;
}

function labelOf(node: FlowNode): string {
  const label = nodeData(node).label;
  return typeof label === 'string' ? label : '';
}

/** The shape and text the writer gives a node of this type and label. */
export function canonicalDef(id: string, type: string | undefined, label: string): string {
  const brackets = bracketsFor(type);
  if (brackets === null) {
    const text = encodeText(label);
    return `@{ shape: doc, label: ${text.startsWith('"') ? text : `"${text}"`} }`;
  }
  if (type === undefined && label === id) return '';
  return `${brackets[0]}${encodeText(label)}${brackets[1]}`;
}

function nodeLine(node: FlowNode, id: string): string {
  const extra = nodeExtra(node);
  const type = normalType(node.type);
  const label = labelOf(node);
  const kept = typeof extra.def === 'string' && extra.label === label && (extra.type ?? '') === (type ?? '');
  const def = kept ? (extra.def as string) : canonicalDef(id, type, label);
  const classes = Array.isArray(extra.classes) ? extra.classes.filter((c) => typeof c === 'string') : [];
  return id + def + classes.map((c) => `:::${c}`).join('');
}

function edgeLook(edge: FlowEdge): { lineStyle: string; markerType: string } {
  const data = edgeData(edge);
  const lineStyle = data.lineStyle === 'dotted' || data.lineStyle === 'dashed' ? 'dotted' : 'solid';
  const markerType =
    data.markerType === undefined ? 'open-arrow' : typeof data.markerType === 'string' ? data.markerType : 'none';
  return { lineStyle, markerType };
}

/** The link between two nodes: arrow and, when there is one, its text. */
export function canonicalLink(lineStyle: string, markerType: string, label: string): string {
  const head = markerType === 'none' ? '' : '>';
  const arrow = lineStyle === 'dotted' ? `-.-${head}` : head === '' ? '---' : '-->';
  return label === '' ? ` ${arrow} ` : ` ${arrow}|${encodeText(label)}| `;
}

function edgeLabel(edge: FlowEdge): string {
  return typeof edge.label === 'string' ? edge.label : '';
}

function edgeLine(edge: FlowEdge, ids: Map<string, string>): string {
  const extra = edgeExtra(edge);
  const look = edgeLook(edge);
  const label = edgeLabel(edge);
  const kept =
    typeof extra.link === 'string' &&
    extra.label === label &&
    extra.lineStyle === look.lineStyle &&
    extra.markerType === knownMarker(look.markerType);
  const link = kept ? (extra.link as string) : canonicalLink(look.lineStyle, knownMarker(look.markerType), label);
  return `${ids.get(edge.source) ?? edge.source}${link}${ids.get(edge.target) ?? edge.target}`;
}

/** Our arrow heads all become Mermaid's one arrow; no head and unknown heads, a plain line. */
export function knownMarker(markerType: string): string {
  return markerType === 'none' || markerType === '' ? 'none' : 'open-arrow';
}

const COLOUR = /^(?:#[0-9a-fA-F]{3,8}|[a-zA-Z]+|(?:rgba?|hsla?)\([\d\s.,%]*\))$/;
const DEFAULT_BORDER = '#334155';

/** `style`/`linkStyle` lines for our colours, border styles and connection strokes. */
export function styleLines(nodes: NodeList, edges: EdgeList, ids: Map<string, string>): string[] {
  const out: string[] = [];
  for (const node of nodes) {
    const data = nodeData(node);
    const parts: string[] = [];
    if (typeof data.color === 'string' && COLOUR.test(data.color)) parts.push(`fill:${data.color}`);
    if (typeof data.borderColor === 'string' && COLOUR.test(data.borderColor) && data.borderColor !== DEFAULT_BORDER)
      parts.push(`stroke:${data.borderColor}`);
    if (data.borderStyle === 'dashed') parts.push('stroke-dasharray:5 5');
    if (parts.length > 0) out.push(`style ${ids.get(node.id)} ${parts.join(',')}`);
  }
  edges.forEach((edge, index) => {
    const style = isRecord(edge.style) ? edge.style : {};
    const parts: string[] = [];
    if (typeof style.stroke === 'string' && COLOUR.test(style.stroke)) parts.push(`stroke:${style.stroke}`);
    const width = style.strokeWidth;
    if (typeof width === 'number' && Number.isFinite(width) && width > 0) parts.push(`stroke-width:${width}px`);
    if (parts.length > 0) out.push(`linkStyle ${index} ${parts.join(',')}`);
  });
  return out;
}

/**
 * The record for the comment block: everything but what the Mermaid text says itself (labels, ends), whose
 * keys stay as empty placeholders so the import puts them back in the same order.
 */
function nodeRest(node: FlowNode): JsonObject {
  const rest: JsonObject = { ...node };
  delete rest.selected;
  delete rest.dragging;
  if (isRecord(node.data)) {
    const data: JsonObject = { ...node.data };
    delete data.mermaid;
    if (typeof data.label === 'string') data.label = '';
    else rest.keepLabel = true;
    rest.data = data;
  }
  return rest;
}

function edgeRest(edge: FlowEdge): JsonObject {
  const rest: JsonObject = { ...edge, source: '', target: '' };
  delete rest.selected;
  if (typeof edge.label === 'string') rest.label = '';
  else if ('label' in edge) rest.keepLabel = true;
  if (isRecord(edge.data)) {
    const data: JsonObject = { ...edge.data };
    delete data.mermaid;
    rest.data = data;
  }
  return rest;
}

export const BLOCK_PREFIX = '%% plotmarch:';

function keptLines(doc: DocumentExtra | undefined, ids: Map<string, string>, indent: string): string[] {
  if (!doc) return [];
  const out: string[] = [];
  for (const s of doc.kept) if (s.subgraph === null) out.push(indent + s.text);
  const present = new Set(ids.values());
  const block = (index: number, pad: string) => {
    const sg = doc.subgraphs[index]!;
    out.push(`${pad}subgraph ${sg.header}`);
    for (const d of sg.inner) out.push(`${pad}  ${d}`);
    // Members that belong to a nested subgraph are named there.
    const nested = new Set<string>();
    doc.subgraphs.forEach((child, i) => {
      if (isInside(doc, i, index)) for (const m of child.members) nested.add(m);
    });
    for (const m of sg.members) if (present.has(m) && !nested.has(m)) out.push(`${pad}  ${m}`);
    for (const s of doc.kept) if (s.subgraph === index) out.push(`${pad}  ${s.text}`);
    doc.subgraphs.forEach((child, i) => {
      if (child.parent === index) block(i, pad + '  ');
    });
    out.push(`${pad}end`);
  };
  doc.subgraphs.forEach((sg, i) => {
    if (sg.parent === null) block(i, indent);
  });
  return out;
}

function isInside(doc: DocumentExtra, child: number, ancestor: number): boolean {
  let at = doc.subgraphs[child]?.parent ?? null;
  for (let guard = 0; at !== null && guard < doc.subgraphs.length; guard++) {
    if (at === ancestor) return true;
    at = doc.subgraphs[at]?.parent ?? null;
  }
  return false;
}

/** The lists as Mermaid flowchart text. */
export function writeMermaid(nodes: NodeList, edges: EdgeList): string {
  const ids = mermaidIds(nodes);
  const doc = documentExtra(nodes);
  const indent = '    ';
  const lines: string[] = [...(doc?.head ?? [])];
  lines.push(doc ? `${doc.keyword}${doc.direction ? ` ${doc.direction}` : ''}` : 'flowchart TD');
  for (const node of nodes) lines.push(indent + nodeLine(node, ids.get(node.id)!));
  const drawn = edges.filter((e) => ids.has(e.source) && ids.has(e.target));
  for (const edge of drawn) lines.push(indent + edgeLine(edge, ids));
  for (const line of styleLines(nodes, drawn, ids)) lines.push(indent + line);
  lines.push(...keptLines(doc, ids, indent));
  for (const node of nodes) lines.push(`${BLOCK_PREFIX} node ${ids.get(node.id)} ${JSON.stringify(nodeRest(node))}`);
  drawn.forEach((edge, index) =>
    lines.push(
      `${BLOCK_PREFIX} edge ${index} ${ids.get(edge.source)} ${ids.get(edge.target)} ${JSON.stringify(edgeRest(edge))}`,
    ),
  );
  return lines.join('\n') + '\n';
}
