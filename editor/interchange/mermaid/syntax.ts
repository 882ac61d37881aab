// Reads Mermaid flowchart text into a plain syntax tree that keeps every piece in its written form, so a
// writer can give back exactly what it was handed. Only the flowchart language is read; statements that
// describe looks (classDef, style, click, ...) are kept as their text.

export class MermaidSyntaxError extends Error {
  constructor(
    readonly line: number,
    readonly column: number,
    readonly reason: string,
  ) {
    super(`line ${line}, column ${column}: ${reason}`);
  }
}

/** A node shape as written: the brackets (`[`, `([`, `{{`, ...) or an `@{ shape: ... }` name. */
export interface ShapeSyntax {
  /** The opening bracket, or `@` for the `@{ ... }` form. */
  open: string;
  close: string;
  /** The shape's name in the `@{}` form, lower case; '' for the bracket forms. */
  name: string;
  /** The text between the brackets exactly as written (quotes included), or the `@{ }` body. */
  raw: string;
  /** The `label` of an `@{ }` form, as written; undefined when there is none. */
  labelRaw?: string;
}

export interface NodeSyntax {
  id: string;
  /** The last definition with a shape; undefined for a node only ever named by its id. */
  shape?: ShapeSyntax;
  /** `:::name` suffixes, in order. */
  classes: string[];
  line: number;
}

export interface EdgeSyntax {
  source: string;
  target: string;
  /** The arrow without its text: `-->`, `-.->`, `==>`, `--o`, `<-->`, `~~~`, ... */
  arrow: string;
  /** The link text as written (quotes included), or undefined. */
  labelRaw?: string;
  /** `|t|` or `-- t -->`: which form carried the text. */
  labelForm?: 'pipe' | 'inline';
  /** An `id@` written in front of the arrow. */
  edgeId?: string;
}

export interface SubgraphSyntax {
  /** What follows `subgraph` on its line, as written. */
  header: string;
  /** The subgraph's own id (the first word, or the title when it is quoted). */
  id: string;
  /** Node ids named inside, in order of first mention (nested subgraphs' members included). */
  members: string[];
  /** `direction` statements inside it, as written. */
  inner: string[];
  parent: number | null;
  line: number;
}

/** A statement kept as its text: classDef, class, style, linkStyle, click, acc*, a comment. */
export interface KeptStatement {
  keyword: string;
  text: string;
  /** The subgraph it stood in, or null at the top. */
  subgraph: number | null;
  line: number;
}

export interface FlowchartSyntax {
  /** Front matter and `%%{ }%%` directives before the header, as written. */
  head: string[];
  /** `flowchart`, `graph` or `flowchart-elk`. */
  keyword: string;
  /** The direction as written (`TD`, `LR`, ...), '' when none. */
  direction: string;
  nodes: Map<string, NodeSyntax>;
  edges: EdgeSyntax[];
  subgraphs: SubgraphSyntax[];
  kept: KeptStatement[];
}

const KEPT_KEYWORDS = new Set(['classDef', 'class', 'style', 'linkStyle', 'click', 'accTitle', 'accDescr']);

/** Bracket pairs, longest opening first; a `[/` or `[\` shape may close with either slash. */
const SHAPES: readonly (readonly [string, readonly string[]])[] = [
  ['(((', [')))']],
  ['([', ['])']],
  ['((', ['))']],
  ['[[', [']]']],
  ['[(', [')]']],
  ['[/', ['/]', '\\]']],
  ['[\\', ['\\]', '/]']],
  ['{{', ['}}']],
  ['(', [')']],
  ['[', [']']],
  ['{', ['}']],
  ['>', [']']],
];

const ID_CHAR = /[\p{L}\p{N}_$']/u;

class Cursor {
  pos = 0;
  constructor(readonly text: string) {}

  get done(): boolean {
    return this.pos >= this.text.length;
  }
  peek(offset = 0): string {
    return this.text[this.pos + offset] ?? '';
  }
  startsWith(s: string): boolean {
    return this.text.startsWith(s, this.pos);
  }
  /** Offsets where lines start, found once: a position's line is then a binary search. */
  private lineStarts: number[] | null = null;
  where(at = this.pos): { line: number; column: number } {
    if (!this.lineStarts) {
      this.lineStarts = [0];
      for (let i = 0; i < this.text.length; i++) if (this.text[i] === '\n') this.lineStarts.push(i + 1);
    }
    const starts = this.lineStarts;
    let low = 0;
    let high = starts.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (starts[mid]! <= at) low = mid;
      else high = mid - 1;
    }
    return { line: low + 1, column: at - starts[low]! + 1 };
  }
  fail(reason: string, at = this.pos): never {
    const { line, column } = this.where(at);
    throw new MermaidSyntaxError(line, column, reason);
  }
  /** Spaces and tabs only: a line break ends a statement. */
  skipBlanks(): void {
    while (this.peek() === ' ' || this.peek() === '\t' || this.peek() === '\r') this.pos++;
  }
  atStatementEnd(): boolean {
    const c = this.peek();
    return c === '' || c === '\n' || c === ';';
  }
  /** The rest of the statement (to a line break or a `;` outside quotes), trimmed. */
  restOfStatement(): string {
    const start = this.pos;
    let quoted = false;
    while (!this.done) {
      const c = this.peek();
      if (c === '"') quoted = !quoted;
      else if ((c === '\n' || c === ';') && !quoted) break;
      this.pos++;
    }
    // A quote left open does not swallow the lines after it.
    if (quoted) {
      const lineEnd = this.text.indexOf('\n', start);
      this.pos = lineEnd < 0 ? this.text.length : lineEnd;
    }
    return this.text.slice(start, this.pos).trim();
  }
  /** Past blanks and line breaks when what follows them continues the statement (`pattern` matches there). */
  continuesOnNextLine(pattern: RegExp): boolean {
    let at = this.pos;
    while (at < this.text.length && /\s/.test(this.text[at]!)) at++;
    if (at === this.pos || !this.text.slice(this.pos, at).includes('\n')) return false;
    if (!pattern.test(this.text.slice(at, at + 10))) return false;
    this.pos = at;
    return true;
  }
  restOfLine(): string {
    const start = this.pos;
    while (!this.done && this.peek() !== '\n') this.pos++;
    return this.text.slice(start, this.pos);
  }
}

function readWord(c: Cursor): string {
  const start = c.pos;
  while (!c.done && /[\w-]/.test(c.peek())) c.pos++;
  return c.text.slice(start, c.pos);
}

/** A node id: letters (any script), digits, `_`, and `-`/`.` when they do not start an arrow. */
function readId(c: Cursor): string {
  const start = c.pos;
  for (;;) {
    const ch = c.peek();
    if (ch !== '' && ID_CHAR.test(ch)) {
      c.pos++;
      continue;
    }
    // A dash or dot inside an id, never the start of a link (`--`, `-.`, `->`) nor at its end.
    if ((ch === '-' || ch === '.') && c.pos > start && ID_CHAR.test(c.peek(1)) && c.peek(1) !== '') {
      c.pos++;
      continue;
    }
    break;
  }
  return c.text.slice(start, c.pos);
}

/** Reads a quoted string starting at `"`; returns it with its quotes. */
function readQuoted(c: Cursor): string {
  const start = c.pos;
  c.pos++;
  while (!c.done && c.peek() !== '"') c.pos++;
  if (c.done) c.fail('a quoted text is not closed', start);
  c.pos++;
  return c.text.slice(start, c.pos);
}

function readShape(c: Cursor): ShapeSyntax | undefined {
  const opener = c.pos;
  if (c.peek() === '@' && c.peek(1) === '{') {
    c.pos += 2;
    const start = c.pos;
    while (!c.done && c.peek() !== '}') {
      if (c.peek() === '"') readQuoted(c);
      else c.pos++;
    }
    if (c.done) c.fail('the shape description "@{" is not closed with "}"', opener);
    const raw = c.text.slice(start, c.pos);
    c.pos++;
    const name = /(?:^|[\s,{])shape\s*:\s*([\w-]+)/.exec(raw)?.[1]?.toLowerCase() ?? '';
    const label = /(?:^|[\s,{])label\s*:\s*("[^"]*"|[^,}\n]*)/.exec(raw)?.[1]?.trim();
    return { open: '@', close: '}', name, raw, ...(label !== undefined ? { labelRaw: label } : {}) };
  }
  for (const [open, closes] of SHAPES) {
    if (!c.startsWith(open)) continue;
    c.pos += open.length;
    const start = c.pos;
    c.skipBlanks();
    if (c.peek() === '"') {
      readQuoted(c);
      c.skipBlanks();
      const close = closes.find((s) => c.startsWith(s));
      if (close === undefined) c.fail(`expected "${closes[0]}" after the quoted text`);
      const raw = c.text.slice(start, c.pos);
      c.pos += close.length;
      return { open, close, name: '', raw };
    }
    c.pos = start;
    let best = -1;
    let close = '';
    for (const s of closes) {
      const at = c.text.indexOf(s, start);
      const lineEnd = c.text.indexOf('\n', start);
      if (at >= 0 && (lineEnd < 0 || at < lineEnd) && (best < 0 || at < best)) {
        best = at;
        close = s;
      }
    }
    if (best < 0) c.fail(`the shape "${open}" is not closed with "${closes[0]}"`, opener);
    c.pos = best + close.length;
    return { open, close, name: '', raw: c.text.slice(start, best) };
  }
  return undefined;
}

interface LinkToken {
  arrow: string;
  labelRaw?: string;
  labelForm?: 'pipe' | 'inline';
  edgeId?: string;
}

const ARROW = /^(?:[<ox](?=[-=.~]))?(?:-?\.+-|-{2,}|={2,}|~{3,})(?:>|[ox](?![\p{L}\p{N}_]))?/u;
const OPENERS: readonly (readonly [string, RegExp])[] = [
  ['--', /-{2,}>|-{3,}|--[ox](?![\p{L}\p{N}_])/u],
  ['==', /={2,}>|={3,}|==[ox](?![\p{L}\p{N}_])/u],
  ['-.', /\.+->|\.+-(?!-)/u],
];

/** A link at the cursor, or undefined when none starts here. */
function readLink(c: Cursor): LinkToken | undefined {
  const start = c.pos;
  let edgeId: string | undefined;
  const idMatch = /^([\p{L}\p{N}_]+)@(?=[-=.~<ox])/u.exec(c.text.slice(c.pos, c.pos + 200));
  if (idMatch) {
    edgeId = idMatch[1];
    c.pos += idMatch[0].length;
  }
  const rest = c.text.slice(c.pos, c.pos + 400);
  // The text form: an opener followed by a blank, the text, then the closing arrow.
  for (const [open, closer] of OPENERS) {
    const head = /^[<ox]?/.exec(rest)![0];
    if (!rest.startsWith(open, head.length)) continue;
    const after = rest[head.length + open.length];
    if (after !== ' ' && after !== '\t' && after !== '"') continue;
    const textStart = head.length + open.length;
    const lineEnd = rest.indexOf('\n');
    const found = closer.exec(rest.slice(textStart, lineEnd < 0 ? undefined : lineEnd));
    if (!found) continue;
    const labelRaw = rest.slice(textStart, textStart + found.index).trim();
    c.pos += textStart + found.index + found[0].length;
    const arrow = head + (open === '-.' ? '-' : '') + found[0];
    return { arrow, labelRaw, labelForm: 'inline', ...(edgeId !== undefined ? { edgeId } : {}) };
  }
  const m = ARROW.exec(rest);
  if (!m) {
    c.pos = start;
    return undefined;
  }
  c.pos += m[0].length;
  const token: LinkToken = { arrow: m[0], ...(edgeId !== undefined ? { edgeId } : {}) };
  c.skipBlanks();
  if (c.peek() === '|') {
    const open = c.pos;
    c.pos++;
    const textStart = c.pos;
    while (!c.done && c.peek() !== '|' && c.peek() !== '\n') {
      if (c.peek() === '"') readQuoted(c);
      else c.pos++;
    }
    if (c.peek() !== '|') c.fail('the link text "|" is not closed', open);
    token.labelRaw = c.text.slice(textStart, c.pos).trim();
    token.labelForm = 'pipe';
    c.pos++;
  }
  return token;
}

/** One group of nodes joined by `&`; each node is defined (shape, classes) on the way. */
function readNodeGroup(c: Cursor, g: FlowchartSyntax, mention: (id: string) => void): string[] {
  const ids: string[] = [];
  for (;;) {
    c.skipBlanks();
    const at = c.pos;
    const id = readId(c);
    if (id === '') {
      if (c.atStatementEnd()) c.fail('a node is missing here');
      c.fail(`unexpected "${c.peek()}"`);
    }
    if (id === 'end' || id === 'subgraph') c.fail(`"${id}" cannot be a node id`, at);
    const line = c.where(at).line;
    let node = g.nodes.get(id);
    if (!node) {
      node = { id, classes: [], line };
      g.nodes.set(id, node);
    }
    const shape = readShape(c);
    if (shape) node.shape = shape;
    while (c.startsWith(':::')) {
      c.pos += 3;
      const name = readWord(c);
      if (name === '') c.fail('a class name is missing after ":::"');
      if (!node.classes.includes(name)) node.classes.push(name);
    }
    mention(id);
    ids.push(id);
    c.skipBlanks();
    if (c.peek() !== '&') return ids;
    c.pos++;
  }
}

function readStatement(c: Cursor, g: FlowchartSyntax, stack: number[]): void {
  const current = stack.length > 0 ? stack[stack.length - 1]! : null;
  const mention = (id: string) => {
    for (const index of stack) {
      const members = g.subgraphs[index]!.members;
      if (!members.includes(id)) members.push(id);
    }
  };
  const start = c.pos;
  const line = c.where().line;
  if (c.startsWith('%%')) {
    g.kept.push({ keyword: '%%', text: c.restOfLine().trimEnd(), subgraph: current, line });
    return;
  }
  const word = /^[A-Za-z]+/.exec(c.text.slice(c.pos, c.pos + 20))?.[0] ?? '';
  const afterWord = c.text[c.pos + word.length] ?? '';
  const isKeyword = word !== '' && (afterWord === '' || /[\s;:{]/.test(afterWord));
  if (isKeyword && word === 'subgraph') {
    c.pos += word.length;
    c.skipBlanks();
    const header = c.restOfStatement();
    if (header === '') c.fail('a subgraph needs an id or a title', start);
    const quoted = /^"([^"]*)"/.exec(header);
    const id = quoted ? quoted[1]! : (/^[^\s[("{]+/.exec(header)?.[0] ?? header);
    g.subgraphs.push({ header, id, members: [], inner: [], parent: current, line });
    stack.push(g.subgraphs.length - 1);
    return;
  }
  if (isKeyword && word === 'end') {
    c.pos += 3;
    if (stack.length === 0) c.fail('"end" without a subgraph to close', start);
    stack.pop();
    return;
  }
  if (isKeyword && word === 'direction') {
    const text = c.restOfStatement();
    if (current !== null) g.subgraphs[current]!.inner.push(text);
    else g.kept.push({ keyword: 'direction', text, subgraph: null, line });
    return;
  }
  if (isKeyword && KEPT_KEYWORDS.has(word)) {
    let text: string;
    if (word === 'accDescr' && /^accDescr\s*\{/.test(c.text.slice(c.pos, c.pos + 40))) {
      const close = c.text.indexOf('}', c.pos);
      if (close < 0) c.fail('"accDescr {" is not closed with "}"', start);
      text = c.text.slice(c.pos, close + 1);
      c.pos = close + 1;
    } else text = c.restOfStatement();
    g.kept.push({ keyword: word, text, subgraph: current, line });
    return;
  }
  // A chain: nodes, links, nodes, ...
  let from = readNodeGroup(c, g, mention);
  for (;;) {
    c.skipBlanks();
    // A chain may go on with a link at the start of the next line.
    if (c.peek() === '\n' && c.continuesOnNextLine(/^[<ox]?(?:-?\.+-|-{2}|={2}|~{3})/)) continue;
    if (c.atStatementEnd()) return;
    const at = c.pos;
    const link = readLink(c);
    if (!link) c.fail(`expected a link or the end of the statement, found "${c.peek()}"`, at);
    c.skipBlanks();
    if (c.atStatementEnd()) c.fail('the link has no target node', at);
    const to = readNodeGroup(c, g, mention);
    const arrow = link.arrow;
    for (const source of from)
      for (const target of to)
        g.edges.push({
          source,
          target,
          arrow,
          ...(link.labelRaw !== undefined ? { labelRaw: link.labelRaw, labelForm: link.labelForm } : {}),
          // An id names one link only: a group's later links go without it.
          ...(link.edgeId !== undefined && source === from[0] && target === to[0] ? { edgeId: link.edgeId } : {}),
        });
    from = to;
  }
}

/** Parses flowchart text; throws `MermaidSyntaxError` naming the line and column of the first fault. */
export function parseFlowchart(text: string): FlowchartSyntax {
  const c: Cursor = new Cursor(text.replace(/\r\n?/g, '\n'));
  const g: FlowchartSyntax = {
    head: [],
    keyword: '',
    direction: '',
    nodes: new Map(),
    edges: [],
    subgraphs: [],
    kept: [],
  };
  // Before the header: blank lines, comments, directives and a front matter block.
  for (;;) {
    while (/\s/.test(c.peek())) c.pos++;
    if (c.startsWith('---')) {
      const start = c.pos;
      const close = c.text.indexOf('\n---', c.pos + 3);
      if (close < 0) c.fail('the front matter "---" is not closed', start);
      c.pos = close + 4;
      c.restOfLine();
      g.head.push(c.text.slice(start, c.pos));
      continue;
    }
    if (c.startsWith('%%')) {
      g.head.push(c.restOfLine().trimEnd());
      continue;
    }
    break;
  }
  const headerAt = c.pos;
  const keyword = /^(flowchart-elk|flowchart|graph)(?![\w-])/.exec(c.text.slice(c.pos, c.pos + 20))?.[1];
  if (!keyword) c.fail('expected "flowchart" or "graph" at the start', headerAt);
  g.keyword = keyword;
  c.pos += keyword.length;
  c.skipBlanks();
  const direction = /^(TB|TD|BT|RL|LR|[<>^v])(?![\w])/.exec(c.text.slice(c.pos, c.pos + 3))?.[1];
  if (direction) {
    g.direction = direction;
    c.pos += direction.length;
  }
  c.skipBlanks();
  // `graph TB;` may go on with statements on the same line.
  if (c.peek() === ';') c.pos++;
  else if (!c.done && c.peek() !== '\n') c.fail(`unexpected "${c.peek()}" after the header`);
  const stack: number[] = [];
  for (;;) {
    while (/[\s;]/.test(c.peek()) && !c.done) c.pos++;
    if (c.done) break;
    readStatement(c, g, stack);
    c.skipBlanks();
    if (!c.atStatementEnd()) c.fail(`unexpected "${c.peek()}"`);
  }
  if (stack.length > 0) {
    const open = g.subgraphs[stack[stack.length - 1]!]!;
    throw new MermaidSyntaxError(open.line, 1, `the subgraph "${open.id}" is not closed with "end"`);
  }
  return g;
}
