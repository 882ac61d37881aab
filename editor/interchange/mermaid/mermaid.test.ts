import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode } from '../../model/records';
import { sampleEdges, sampleNodes } from '../../model/sample';
import { looksLikeMermaid, MermaidSyntaxError, readMermaid, withoutExtras, writeMermaid } from '.';
import { graphShape } from './graphShape';

const nodesOf = (text: string) => readMermaid(text).nodes;
const edgesOf = (text: string) => readMermaid(text).edges;
const label = (n: FlowNode) => n.data?.label;

describe('reading node shapes', () => {
  // Start/End shapes are chosen by the connections: S only leaves, E is only entered, M does both.
  it.each([
    ['A[Step]', undefined, 'Step'],
    ['A', undefined, 'A'],
    ['A(Rounded)', undefined, 'Rounded'],
    ['A@{ shape: rect, label: "R" }', undefined, 'R'],
    ['A@{ shape: proc, label: "P" }', undefined, 'P'],
    ['A{Ask}', 'condition', 'Ask'],
    ['A@{ shape: diamond, label: "D" }', 'condition', 'D'],
    ['A@{ shape: decision, label: "D" }', 'condition', 'D'],
    ['A@{ shape: question, label: "Q" }', 'condition', 'Q'],
    ['A[/In/]', 'data', 'In'],
    ['A@{ shape: lean-r, label: "In" }', 'data', 'In'],
    ['A[[Sub]]', 'subprocess', 'Sub'],
    ['A@{ shape: subproc, label: "Sub" }', 'subprocess', 'Sub'],
    ['A[(Store)]', 'database', 'Store'],
    ['A@{ shape: cyl, label: "Store" }', 'database', 'Store'],
    ['A@{ shape: database, label: "Store" }', 'database', 'Store'],
    ['A{{Prep}}', 'preparation', 'Prep'],
    ['A@{ shape: hex, label: "Prep" }', 'preparation', 'Prep'],
    ['A@{ shape: doc, label: "Paper" }', 'document', 'Paper'],
  ])('%s → type %s', (def, type, text) => {
    const [node] = nodesOf(`flowchart TD\n  ${def}\n`);
    expect(node!.type).toBe(type);
    expect(label(node!)).toBe(text);
  });

  it.each([
    ['S([Go]) --> M([Mid]) --> E([Stop])', ['input', undefined, 'output']],
    ['S((Go)) --> M((Mid)) --> E((Stop))', ['input', undefined, 'output']],
    ['S@{ shape: stadium, label: "Go" } --> E@{ shape: terminal, label: "Stop" }', ['input', 'output']],
  ])('terminal shapes by their connections: %s', (chain, types) => {
    expect(nodesOf(`flowchart TD\n${chain}`).map((n) => n.type)).toEqual(types);
  });

  it('a node defined again takes the later shape and keeps its first place', () => {
    const nodes = nodesOf('graph TD\nA --> B\nB{Ask}\nA[First]');
    expect(nodes.map((n) => [n.id, n.type, label(n)])).toEqual([
      ['A', undefined, 'First'],
      ['B', 'condition', 'Ask'],
    ]);
  });
});

describe('reading text', () => {
  it.each([
    ['A["Say #quot;hi#quot;"]', 'Say "hi"'],
    ['A["#35; and #9829; and #amp;"]', '# and ♥ and &'],
    ['A[one<br>two<br/>three<br />four]', 'one\ntwo\nthree\nfour'],
    ['A["with (brackets) and [more]"]', 'with (brackets) and [more]'],
    ['A[开始处理]', '开始处理'],
    ['A["🚀 launch 👩‍💻"]', '🚀 launch 👩‍💻'],
    ['A["`**bold** text`"]', '**bold** text'],
    ['A[fa:fa-car Car]', 'fa:fa-car Car'],
  ])('%s', (def, text) => {
    expect(label(nodesOf(`flowchart TD\n${def}`)[0]!)).toBe(text);
  });
});

describe('reading links', () => {
  const one = (link: string) => edgesOf(`flowchart TD\nA ${link} B`)[0]!;

  it.each([
    ['-->', 'open-arrow', undefined, undefined],
    ['---', 'none', undefined, undefined],
    ['-.->', 'open-arrow', 'dotted', undefined],
    ['-.-', 'none', 'dotted', undefined],
    ['==>', 'open-arrow', undefined, undefined],
    ['--->', 'open-arrow', undefined, undefined],
    ['-->|go on|', 'open-arrow', undefined, 'go on'],
    ['-- go on -->', 'open-arrow', undefined, 'go on'],
    ['-. maybe .->', 'open-arrow', 'dotted', 'maybe'],
    ['== sure ==>', 'open-arrow', undefined, 'sure'],
    ['-->|"a|b"|', 'open-arrow', undefined, 'a|b'],
    ['-- "quoted" -->', 'open-arrow', undefined, 'quoted'],
    ['-->|是<br>否|', 'open-arrow', undefined, '是\n否'],
  ])('%s', (link, markerType, lineStyle, text) => {
    const edge = one(link);
    expect([edge.source, edge.target]).toEqual(['A', 'B']);
    expect(edge.data?.markerType).toBe(markerType);
    expect(edge.data?.lineStyle).toBe(lineStyle);
    expect(edge.label).toBe(text);
  });

  it('expands chains and & groups in order, with unique ids', () => {
    const edges = edgesOf('flowchart TD\nA & B --> C & D --> E\nA --> C');
    expect(edges.map((e) => `${e.source}>${e.target}`)).toEqual(['A>C', 'A>D', 'B>C', 'B>D', 'C>E', 'D>E', 'A>C']);
    expect(new Set(edges.map((e) => e.id)).size).toBe(edges.length);
  });

  it('reads statements split by semicolons and a chain that goes on at the next line', () => {
    const { nodes, edges } = readMermaid('graph TB;A-->B;B-->C\nC\n  --> D');
    expect(nodes.map((n) => n.id)).toEqual(['A', 'B', 'C', 'D']);
    expect(edges.map((e) => `${e.source}>${e.target}`)).toEqual(['A>B', 'B>C', 'C>D']);
  });

  it("puts a decision's Yes-like branch on its left point and the No-like one on its right", () => {
    const { nodes, edges } = readMermaid('flowchart TD\nQ{OK?} -->|是| Y\nQ -->|No| N\nQ -->|maybe| M\nY -->|yes| N');
    expect(edges.map((e) => e.sourceHandle)).toEqual(['left-out', 'right-out', undefined, undefined]);
    expect(nodes[0]!.data).toMatchObject({ yesLabel: '是', noLabel: 'No' });
  });
});

describe('what has no equivalent', () => {
  it('is reported: kept parts and approximations with counts', () => {
    const { report } = readMermaid(
      [
        '%%{init: {"theme": "dark"}}%%',
        'flowchart LR',
        '  subgraph one [First]',
        '    A>Flag] ==> B[\\Lean\\]',
        '  end',
        '  B --o C & D',
        '  classDef hot fill:#f00',
        '  class A hot',
        '  style B fill:#0f0',
        '  linkStyle 0 stroke:#00f',
        '  click C "https://example.com"',
        '  C:::hot <--> D',
      ].join('\n'),
    );
    expect(report.kept).toEqual({ config: 1, subgraph: 1, classDef: 1, class: 2, style: 1, linkStyle: 1, click: 1 });
    expect(report.approximated).toEqual({
      'shape:odd': 1,
      'shape:lean-l': 1,
      thick: 1,
      'head:o': 2,
      both: 1,
      'direction:LR': 1,
    });
  });

  it('a plain top-down chart reports nothing', () => {
    const { report } = readMermaid('flowchart TD\nA([Go]) --> B{Ask} -->|yes| C[Do]\nB -->|no| D([End])');
    expect(report).toEqual({ kept: {}, approximated: {} });
  });
});

describe('refusing text', () => {
  it.each([
    ['pie title x', 1, 1, 'expected "flowchart" or "graph"'],
    ['flowchart TD\n  A[open', 2, 4, 'not closed'],
    ['flowchart TD\n  A["open]', 2, 5, 'quoted text is not closed'],
    ['flowchart TD\n  A -->', 2, 5, 'no target'],
    ['flowchart TD\n  A --> B ] C', 2, 11, 'found "]"'],
    ['flowchart TD\n  A -->|text B', 2, 8, '"|" is not closed'],
    ['flowchart TD\n  A --> end', 2, 9, '"end" cannot be a node id'],
    ['flowchart TD\n  end', 2, 3, 'without a subgraph'],
    ['flowchart TD\n  subgraph S\n  A', 2, 1, 'not closed with "end"'],
    ['flowchart TD\n  A@{ shape: rect', 2, 4, '"@{" is not closed'],
    ['flowchart TD extra', 1, 14, 'after the header'],
  ])('%j at line %i, column %i', (text, line, column, reason) => {
    let error: unknown;
    try {
      readMermaid(text);
    } catch (e) {
      error = e;
    }
    expect(error).toBeInstanceOf(MermaidSyntaxError);
    expect(error).toMatchObject({ line, column });
    expect((error as Error).message).toContain(reason);
    expect((error as Error).message).toMatch(new RegExp(`^line ${line}, column ${column}: `));
  });
});

describe('writing', () => {
  const node = (id: string, type: string | undefined, text: string, extra: object = {}): FlowNode => ({
    id,
    ...(type ? { type } : {}),
    data: { label: text, ...extra },
    position: { x: 0, y: 0 },
  });
  const edge = (source: string, target: string, extra: Partial<FlowEdge> = {}): FlowEdge => ({
    id: `${source}-${target}`,
    source,
    target,
    ...extra,
  });
  const body = (nodes: FlowNode[], edges: FlowEdge[] = []) =>
    writeMermaid(nodes, edges)
      .split('\n')
      .filter((l) => l !== '' && !l.startsWith('%% plotmarch:'));

  it('gives each type its shape, one node per line, then the links', () => {
    expect(
      body(
        [
          node('s', 'input', 'Go'),
          node('p', undefined, 'Work'),
          node('q', 'condition', 'Ask'),
          node('d', 'data', 'In'),
          node('u', 'subprocess', 'Sub'),
          node('b', 'database', 'Store'),
          node('h', 'preparation', 'Prep'),
          node('m', 'document', 'Paper'),
          node('e', 'output', 'Stop'),
          node('x', 'mystery', 'x'),
        ],
        [
          edge('s', 'p'),
          edge('q', 'd', { label: 'yes', data: { lineStyle: 'dashed' } }),
          edge('p', 'e', { data: { markerType: 'none' } }),
        ],
      ),
    ).toEqual([
      'flowchart TD',
      '    s([Go])',
      '    p[Work]',
      '    q{Ask}',
      '    d[/In/]',
      '    u[[Sub]]',
      '    b[(Store)]',
      '    h{{Prep}}',
      '    m@{ shape: doc, label: "Paper" }',
      '    e([Stop])',
      '    x',
      '    s --> p',
      '    q -.->|yes| d',
      '    p --- e',
    ]);
  });

  it('makes ids Mermaid can read, unique, and never a keyword', () => {
    const lines = body(
      [
        node('end', undefined, 'a'),
        node('my node', undefined, 'b'),
        node('my_node', undefined, 'c'),
        node('x"y', undefined, 'd'),
      ],
      [edge('end', 'my node')],
    );
    expect(lines.slice(1)).toEqual([
      '    n_end[a]',
      '    my_node_2[b]',
      '    my_node[c]',
      '    x_y[d]',
      '    n_end --> my_node_2',
    ]);
  });

  it.each([
    ['plain words', '[plain words]'],
    ['two\nlines', '["two<br>lines"]'],
    ['say "hi" & <b>', '["say #quot;hi#quot; & #lt;b#gt;"]'],
    ['#35; stays', '["#35;35; stays"]'],
    ['中文 😀', '[中文 😀]'],
    ['', '[""]'],
    ['`ticks`', '["#96;ticks#96;"]'],
  ])('writes the text %j as %s, which reads back as it was', (text, written) => {
    expect(body([node('A', undefined, text)])[1]).toBe(`    A${written}`);
    expect(label(nodesOf(`flowchart TD\n  A${written}`)[0]!)).toBe(text);
  });

  it('writes colours, dashed borders and connection strokes as style lines', () => {
    const lines = body(
      [
        node('a', undefined, 'A', { color: '#fde68a', borderColor: '#b45309', borderStyle: 'dashed' }),
        node('b', undefined, 'B', { color: 'url(x)' }),
      ],
      [edge('a', 'b', { style: { stroke: '#ef4444', strokeWidth: 2 } })],
    );
    expect(lines.slice(-2)).toEqual([
      '    style a fill:#fde68a,stroke:#b45309,stroke-dasharray:5 5',
      '    linkStyle 0 stroke:#ef4444,stroke-width:2px',
    ]);
  });
});

describe('round trips', () => {
  const snippets = [
    'flowchart TD\n    A([Start]) --> B{OK?}\n    B -->|Yes| C[Do it]\n    B -->|No| D([End])\n',
    'graph LR\n  A["Say #quot;hi#quot;<br/>now"] -- text --> B(Round)\n  B ==> C>Odd]:::hot\n  C e1@--o D[\\x/]\n',
    '---\ntitle: T\n---\nflowchart TB\n  subgraph outer [Outer]\n    direction LR\n    A --> B\n    subgraph inner\n      C\n    end\n  end\n  A -.-> C & D\n  style A fill:#f9f\n  classDef hot fill:#f00\n  click D "https://example.com"\n  %% a comment\n',
    'flowchart\n  开始([开始]) --> 处理[处理 🚀] --> 结束([结束])\n',
    'flowchart TD\n  A@{ shape: docs, label: "Many" } ~~~ B@{ shape: cyl, label: "DB" }\n  A <--> B\n',
  ];

  it.each(snippets)('import → export → import keeps the lists and the graph: %j', (text) => {
    const first = readMermaid(text);
    const out = writeMermaid(first.nodes, first.edges);
    const second = readMermaid(out);
    expect(second.nodes).toEqual(first.nodes);
    expect(second.edges).toEqual(first.edges);
    expect(graphShape(out)).toEqual(graphShape(text));
    expect(writeMermaid(second.nodes, second.edges)).toBe(out);
  });

  it('our own chart comes back exactly, places, handles and looks included', () => {
    const nodes = sampleNodes().map((n, i) => ({ ...n, position: { x: 10 * i + 0.5, y: 3 * i - 7.25 } }));
    nodes[1] = { ...nodes[1]!, data: { ...nodes[1]!.data, color: '#fee2e2', label: 'Two\n"lines"' } };
    const edges: FlowEdge[] = [
      ...sampleEdges(),
      {
        id: 'qz-edge__3right-out-2',
        source: '3',
        sourceHandle: 'right-out',
        target: '2',
        type: 'step',
        data: { markerType: 'filled-arrow', lineStyle: 'dashed' },
      },
    ];
    const text = writeMermaid(nodes, edges);
    const back = readMermaid(text);
    expect(back.positioned).toBe(true);
    expect(back.nodes).toEqual(nodes);
    expect(back.edges).toEqual(edges);
    expect(writeMermaid(back.nodes, back.edges)).toBe(text);
  });

  it.each([
    ['two records given one id', (t: string) => t.replace('"id":"2"', '"id":"1"')],
    ['a place that is not a number', (t: string) => t.replace(/"x":[\d.]+/, '"x":"left"')],
    ['two connections given one id', (t: string) => t.replace('"id":"e1-2"', '"id":"e1-3"')],
  ])('reads the text alone when the comment block has %s, and tells so', (_name, spoil) => {
    const text = writeMermaid(sampleNodes(), sampleEdges());
    const spoiled = spoil(text);
    expect(spoiled).not.toBe(text);
    const read = readMermaid(spoiled);
    expect(read.nodes.map((n) => n.id)).toEqual(['1', '2', '3', '4']);
    expect(read.positioned).toBe(false);
    expect(read.report.approximated).toMatchObject({ places: 1 });
  });

  it('an edit after import writes the new text and shape, not the kept form', () => {
    const { nodes, edges } = readMermaid('flowchart TD\n  A(("Round #amp; round")) --> B\n');
    const edited = nodes.map((n) =>
      n.id === 'A' ? { ...n, type: 'condition', data: { ...n.data, label: 'Ask' } } : n,
    );
    expect(writeMermaid(edited, edges)).toContain('\n    A{Ask}\n');
    expect(writeMermaid(nodes, edges)).toContain('\n    A(("Round #amp; round"))\n');
  });

  it('names in a subgraph only the nodes its statements draw, not those a class or style line names', () => {
    const text = 'flowchart TD\n  A --> B\n  subgraph S\n    C\n    class A hot\n    style B fill:#f00\n  end\n';
    const { nodes, edges } = readMermaid(text);
    const out = writeMermaid(nodes, edges);
    expect(out).toContain('    subgraph S\n      C\n      class A hot\n      style B fill:#f00\n    end\n');
    expect(graphShape(out)).toEqual(graphShape(text));
  });

  it('drops the extras on request and keeps the chart extras while their node lives', () => {
    const { nodes, edges } = readMermaid('flowchart LR\n  A --> B\n  classDef x fill:#f00\n');
    expect(writeMermaid(nodes, edges)).toMatch(/^flowchart LR\n[\s\S]*classDef x fill:#f00/);
    const plain = withoutExtras(nodes, edges);
    expect(plain.nodes.some((n) => n.data && 'mermaid' in n.data)).toBe(false);
    expect(writeMermaid(plain.nodes, plain.edges)).toMatch(/^flowchart TD\n/);
  });
});

describe('recognising Mermaid text', () => {
  it.each([
    ['flowchart TD\nA-->B', true],
    ['  graph LR; A-->B', true],
    ['%% note\nflowchart', true],
    ['---\ntitle: x\n---\nflowchart TD\nA', true],
    ['{"nodes": []}', false],
    ['graphite is soft', false],
    ['sequenceDiagram\nA->>B: hi', false],
  ])('%j → %s', (text, yes) => {
    expect(looksLikeMermaid(text)).toBe(yes);
  });
});
