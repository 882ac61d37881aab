// The document file's text form: pretty JSON with two-space indentation, keys in record order, and a
// reader that refuses what the canvas could not draw instead of loading half of it.
import { isRecord, type EdgeList, type FlowEdge, type FlowNode, type NodeList } from './records';

/** Deeper nesting than this is refused when reading (the writer and copies recurse). */
export const MAX_DEPTH = 256;
/**
 * Beyond these a document is refused at Open with its reason: drawing thousands of connections over one
 * another, or laying out and measuring one enormous text, would hold the window for minutes.
 */
export const MAX_CONNECTIONS_BETWEEN_TWO_NODES = 100;
export const MAX_LABEL_LENGTH = 100_000;

export class DocumentWriteError extends Error {}

const SURROGATE = /[\ud800-\udfff]/;

/** The text with every unpaired surrogate replaced by U+FFFD, so it can be encoded as UTF-8. */
export function wellFormed(s: string): string {
  if (!SURROGATE.test(s)) return s;
  let out = '';
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff) {
      const next = s.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        out += s[i]! + s[i + 1]!;
        i++;
        continue;
      }
      out += '\ufffd';
    } else if (c >= 0xdc00 && c <= 0xdfff) out += '\ufffd';
    else out += s[i]!;
  }
  return out;
}

function writeString(s: string): string {
  // JSON.stringify escapes exactly ", \ and the C0 controls (\b \f \n \r \t, others as \u00xx in lower
  // case) and leaves everything else, slash and non-ASCII included, as it is. It would write a lone
  // surrogate as \udxxx, which no UTF-8 reader takes back; the text the host gets must be well-formed.
  return JSON.stringify(wellFormed(s));
}

export function writeNumber(n: number): string {
  if (!Number.isFinite(n)) throw new DocumentWriteError(`cannot write the number ${String(n)}`);
  // String() gives the shortest round-trip form (1e+21, 1e-7); only -0 needs its sign kept.
  return Object.is(n, -0) ? '-0' : String(n);
}

function writeValue(value: unknown, indent: string, out: string[]): void {
  switch (typeof value) {
    case 'string':
      out.push(writeString(value));
      return;
    case 'number':
      out.push(writeNumber(value));
      return;
    case 'boolean':
      out.push(value ? 'true' : 'false');
      return;
    case 'object':
      break;
    default:
      throw new DocumentWriteError(`cannot write a value of type ${typeof value}`);
  }
  if (value === null) {
    out.push('null');
    return;
  }
  const inner = indent + '  ';
  if (Array.isArray(value)) {
    if (value.length === 0) {
      out.push('[]');
      return;
    }
    out.push('[\n');
    value.forEach((item, i) => {
      out.push(inner);
      writeValue(item === undefined ? null : item, inner, out);
      out.push(i < value.length - 1 ? ',\n' : '\n');
    });
    out.push(indent, ']');
    return;
  }
  const entries = Object.entries(value).filter(([, v]) => v !== undefined);
  if (entries.length === 0) {
    out.push('{}');
    return;
  }
  out.push('{\n');
  entries.forEach(([key, v], i) => {
    out.push(inner, writeString(key), ': ');
    writeValue(v, inner, out);
    out.push(i < entries.length - 1 ? ',\n' : '\n');
  });
  out.push(indent, '}');
}

/** The writer above, value by value: for what JSON.stringify would write otherwise (see `nativeJsonText`). */
export function writtenJsonText(value: unknown): string {
  const out: string[] = [];
  writeValue(value, '', out);
  return out.join('');
}

/** Plain data that JSON.stringify writes exactly as the writer does. */
function nativeFits(value: unknown): boolean {
  switch (typeof value) {
    case 'string':
    case 'boolean':
    case 'undefined':
      return true;
    case 'number':
      // JSON.stringify writes -0 as 0 and NaN or Infinity as null; the writer keeps the one and refuses the others.
      return Number.isFinite(value) && !Object.is(value, -0);
    case 'object':
      break;
    default:
      return false;
  }
  if (value === null) return true;
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) {
      const item: unknown = value[i];
      // A hole is skipped by the writer and written as null by JSON.stringify.
      if (item === undefined ? !(i in value) : !nativeFits(item)) return false;
    }
    return true;
  }
  // Boxed values, dates and anything with toJSON come out of JSON.stringify as something else.
  const proto: unknown = Object.getPrototypeOf(value);
  if ((proto !== Object.prototype && proto !== null) || 'toJSON' in value) return false;
  const record = value as Record<string, unknown>;
  for (const key of Object.keys(record)) if (!nativeFits(record[key])) return false;
  return true;
}

/** JSON.stringify's escape of a lone surrogate (or a label's own backslash before such letters). */
const SURROGATE_ESCAPE = /\\ud[89a-f][0-9a-f]{2}/;

/**
 * The document's text form by the platform's JSON.stringify, many times faster than the writer, when that
 * gives the same text; null when the value holds anything the two write differently (-0, numbers JSON
 * cannot hold, lone surrogates, values that are not plain data).
 */
export function nativeJsonText(value: unknown): string | null {
  try {
    if (!nativeFits(value)) return null;
    const text = JSON.stringify(value, null, 2);
    return typeof text === 'string' && !SURROGATE_ESCAPE.test(text) ? text : null;
  } catch {
    // Nested too deeply for either: the writer gives its own error.
    return null;
  }
}

// Records are never changed in place (an edit makes a new record), so the text of each one is kept beside it
// and the next save of a document whose records are mostly unchanged joins the kept texts.
const itemTexts = new WeakMap<object, string | null>();

/** A list item's text as it stands in the document (indented under its list); null when the writer must write it. */
function itemText(item: unknown): string | null {
  if (typeof item !== 'object' || item === null) return null;
  let text = itemTexts.get(item);
  if (text === undefined) {
    // A string holds no raw line feed, so every line feed of the text starts a line to indent.
    text = nativeJsonText(item)?.replace(/\n/g, '\n    ') ?? null;
    itemTexts.set(item, text);
  }
  return text;
}

/**
 * Keeps the texts of `list`'s items from `start` on, one item at least, until `more()` says to stop; the index
 * to go on from (the list's length once every item has its text). Lets idle time do the work of the next save.
 */
export function keepItemTexts(list: readonly unknown[], start: number, more: () => boolean): number {
  let i = start;
  while (i < list.length) {
    itemText(list[i]);
    i++;
    if (!more()) break;
  }
  return i;
}

function listText(list: readonly unknown[]): string | null {
  if (list.length === 0) return '[]';
  const texts = new Array<string>(list.length);
  for (let i = 0; i < list.length; i++) {
    // Not a record (or a hole in the list): the whole text decides.
    const text = itemText(list[i]);
    if (text === null) return null;
    texts[i] = text;
  }
  return '[\n    ' + texts.join(',\n    ') + '\n  ]';
}

/** The text of `{nodes, edges}` from the kept texts of its records; null when a record needs the writer. */
function joinedDocumentText(nodes: readonly unknown[], edges: readonly unknown[]): string | null {
  if (!Array.isArray(nodes) || !Array.isArray(edges)) return null;
  const nodesText = listText(nodes);
  const edgesText = nodesText === null ? null : listText(edges);
  return edgesText === null ? null : '{\n  "nodes": ' + nodesText + ',\n  "edges": ' + edgesText + '\n}';
}

/** Any JSON value in the document's text form (no final line feed). */
export function jsonText(value: unknown): string {
  return nativeJsonText(value) ?? writtenJsonText(value);
}

/** The document text of two lists of plain records, without the writer; null when it is needed. */
export function plainDocumentText(nodes: NodeList, edges: EdgeList): string | null {
  return joinedDocumentText(nodes, edges) ?? nativeJsonText({ nodes, edges });
}

/** The document text of the two lists. Throws DocumentWriteError for values JSON cannot hold. */
export function documentText(nodes: NodeList, edges: EdgeList): string {
  return plainDocumentText(nodes, edges) ?? writtenJsonText({ nodes, edges });
}

/** Why a document cannot be opened; `index` counts from 1. */
export type DocumentProblem =
  | { kind: 'notJson' }
  | { kind: 'topNull' }
  | { kind: 'tooDeep' }
  | { kind: 'numberRange' }
  | { kind: 'notDocument' }
  | { kind: 'noLists' }
  | { kind: 'listNotArray'; list: 'nodes' | 'edges' }
  | { kind: 'nodeNotRecord'; index: number }
  | { kind: 'nodeNoId'; index: number }
  | { kind: 'nodeNoPosition'; index: number }
  | { kind: 'nodeDuplicateId'; index: number; id: string }
  | { kind: 'edgeNotRecord'; index: number }
  | { kind: 'edgeNoId'; index: number }
  | { kind: 'edgeDuplicateId'; index: number; id: string }
  | { kind: 'edgeNoEnd'; index: number; end: 'source' | 'target' }
  | { kind: 'edgeUnknownNode'; index: number; end: 'source' | 'target'; id: string }
  | { kind: 'labelTooLong'; list: 'nodes' | 'edges'; index: number }
  | { kind: 'tooManyBetween'; source: string; target: string };

export function describeProblem(p: DocumentProblem): string {
  switch (p.kind) {
    case 'notJson':
      return 'the file is not valid JSON';
    case 'topNull':
      return 'the document is null';
    case 'tooDeep':
      return 'the document is nested too deeply';
    case 'numberRange':
      return 'the document holds a number too large to read';
    case 'notDocument':
      return 'the file does not hold a document (an object with node and connection lists)';
    case 'noLists':
      return 'the document holds neither a node list nor a connection list';
    case 'listNotArray':
      return p.list === 'nodes' ? 'the node list is not a list' : 'the connection list is not a list';
    case 'nodeNotRecord':
      return `node ${p.index} is not a record`;
    case 'nodeNoId':
      return `node ${p.index} has no text id`;
    case 'nodeNoPosition':
      return `node ${p.index} has no position with numeric x and y`;
    case 'nodeDuplicateId':
      return `node ${p.index} repeats the id "${p.id}"`;
    case 'edgeNotRecord':
      return `connection ${p.index} is not a record`;
    case 'edgeNoId':
      return `connection ${p.index} has no text id`;
    case 'edgeDuplicateId':
      return `connection ${p.index} repeats the id "${p.id}"`;
    case 'edgeNoEnd':
      return `connection ${p.index} has no text ${p.end}`;
    case 'edgeUnknownNode':
      return `connection ${p.index} names the ${p.end} "${p.id}", which is no node`;
    case 'labelTooLong':
      return `${p.list === 'nodes' ? 'node' : 'connection'} ${p.index} has a label longer than ${MAX_LABEL_LENGTH.toLocaleString('en')} characters`;
    case 'tooManyBetween':
      return `more than ${MAX_CONNECTIONS_BETWEEN_TWO_NODES} connections join "${p.source}" and "${p.target}"`;
  }
}

export class DocumentReadError extends Error {
  constructor(
    readonly problem: DocumentProblem,
    readonly detail?: string,
  ) {
    super(detail ? `${describeProblem(problem)}: ${detail}` : describeProblem(problem));
    this.name = 'DocumentReadError';
  }
}

/** The two lists of a document; a list the file does not hold is empty. */
export interface ReadDocument {
  nodes: FlowNode[];
  edges: FlowEdge[];
}

/** Nesting depth beyond the limit, or a number that overflowed to infinity; checked without recursion. */
function scan(root: unknown): DocumentProblem | null {
  const stack: [unknown, number][] = [[root, 1]];
  while (stack.length > 0) {
    const [value, depth] = stack.pop()!;
    if (typeof value === 'number') {
      if (!Number.isFinite(value)) return { kind: 'numberRange' };
      continue;
    }
    if (typeof value !== 'object' || value === null) continue;
    if (depth > MAX_DEPTH) return { kind: 'tooDeep' };
    for (const child of Array.isArray(value) ? value : Object.values(value)) stack.push([child, depth + 1]);
  }
  return null;
}

function checkNodes(nodes: unknown[]): DocumentProblem | null {
  const seen = new Set<string>();
  for (let i = 0; i < nodes.length; i++) {
    const node = nodes[i];
    const index = i + 1;
    if (!isRecord(node)) return { kind: 'nodeNotRecord', index };
    if (typeof node.id !== 'string') return { kind: 'nodeNoId', index };
    const pos = node.position;
    if (!isRecord(pos) || typeof pos.x !== 'number' || typeof pos.y !== 'number') {
      return { kind: 'nodeNoPosition', index };
    }
    if (seen.has(node.id)) return { kind: 'nodeDuplicateId', index, id: node.id };
    seen.add(node.id);
  }
  return null;
}

function labelOf(record: Record<string, unknown>, list: 'nodes' | 'edges'): unknown {
  if (list === 'edges') return record.label;
  return isRecord(record.data) ? record.data.label : undefined;
}

/** Labels past the length limit, and more connections between one pair of nodes than the limit. */
function checkLimits(nodes: unknown[], edges: unknown[]): DocumentProblem | null {
  for (const [list, records] of [
    ['nodes', nodes],
    ['edges', edges],
  ] as const) {
    for (let i = 0; i < records.length; i++) {
      const label = labelOf(records[i] as Record<string, unknown>, list);
      if (typeof label === 'string' && label.length > MAX_LABEL_LENGTH)
        return { kind: 'labelTooLong', list, index: i + 1 };
    }
  }
  // Either direction counts: both are drawn over the same stretch.
  const between = new Map<string, number>();
  for (const edge of edges as FlowEdge[]) {
    const [a, b] = edge.source < edge.target ? [edge.source, edge.target] : [edge.target, edge.source];
    const key = JSON.stringify([a, b]);
    const count = (between.get(key) ?? 0) + 1;
    if (count > MAX_CONNECTIONS_BETWEEN_TWO_NODES) return { kind: 'tooManyBetween', source: a, target: b };
    between.set(key, count);
  }
  return null;
}

function checkEdges(edges: unknown[], nodes: readonly FlowNode[]): DocumentProblem | null {
  const seen = new Set<string>();
  const nodeIds = new Set(nodes.map((n) => n.id));
  for (let i = 0; i < edges.length; i++) {
    const edge = edges[i];
    const index = i + 1;
    if (!isRecord(edge)) return { kind: 'edgeNotRecord', index };
    if (typeof edge.id !== 'string') return { kind: 'edgeNoId', index };
    if (seen.has(edge.id)) return { kind: 'edgeDuplicateId', index, id: edge.id };
    seen.add(edge.id);
  }
  for (let i = 0; i < edges.length; i++) {
    const edge = edges[i] as FlowEdge;
    const index = i + 1;
    // A connection without both of its nodes can be neither drawn nor laid out.
    for (const end of ['source', 'target'] as const) {
      const id = edge[end];
      if (typeof id !== 'string') return { kind: 'edgeNoEnd', index, end };
      if (!nodeIds.has(id)) return { kind: 'edgeUnknownNode', index, end, id };
    }
  }
  return null;
}

/**
 * Parses document text. Members other than `nodes` and `edges` are dropped; a missing list reads as empty
 * (a file this program wrote always has both). Throws DocumentReadError for text that is not JSON, a top
 * level that is no document, and documents the canvas could not draw.
 */
export function readDocument(text: string): ReadDocument {
  let root: unknown;
  try {
    root = JSON.parse(text);
  } catch (e) {
    // Very deep nesting can exhaust the parser's stack; that is refused like other unreadable text.
    if (e instanceof RangeError) throw new DocumentReadError({ kind: 'tooDeep' });
    throw new DocumentReadError({ kind: 'notJson' }, e instanceof Error ? e.message : String(e));
  }
  if (root === null) throw new DocumentReadError({ kind: 'topNull' });
  const problem = scan(root);
  if (problem) throw new DocumentReadError(problem);
  if (!isRecord(root)) throw new DocumentReadError({ kind: 'notDocument' });
  const doc = root;
  if (doc.nodes === undefined && doc.edges === undefined) throw new DocumentReadError({ kind: 'noLists' });
  const list = (name: 'nodes' | 'edges'): unknown[] => {
    const value = doc[name];
    if (value === undefined) return [];
    if (!Array.isArray(value)) throw new DocumentReadError({ kind: 'listNotArray', list: name });
    return value;
  };
  const nodes = list('nodes');
  const edges = list('edges');
  const p = checkNodes(nodes) ?? checkEdges(edges, nodes as FlowNode[]) ?? checkLimits(nodes, edges);
  if (p) throw new DocumentReadError(p);
  return { nodes: nodes as FlowNode[], edges: edges as FlowEdge[] };
}
