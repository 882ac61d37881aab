import { describe, expect, it } from 'vitest';
import { applyNodeChanges, connect, createNodeAt } from './diagram';
import { nodeCreation } from '../kinds';
import {
  DocumentReadError,
  documentText,
  jsonText,
  MAX_CONNECTIONS_BETWEEN_TWO_NODES,
  MAX_DEPTH,
  MAX_LABEL_LENGTH,
  nativeJsonText,
  plainDocumentText,
  readDocument,
  writtenJsonText,
} from './documentText';
import type { EdgeList, FlowNode, NodeList } from './records';
import { sampleEdges, sampleNodes } from './sample';

const WORKED_EXAMPLE = `{
  "nodes": [
    {
      "id": "node-5",
      "type": "input",
      "data": {
        "label": "Start 5",
        "color": "",
        "borderColor": "#334155",
        "description": ""
      },
      "position": {
        "x": 240,
        "y": 100
      },
      "measured": {
        "width": 150,
        "height": 48
      },
      "selected": false,
      "dragging": false
    },
    {
      "id": "node-6",
      "data": {
        "label": "Node 6",
        "color": "",
        "borderColor": "#334155",
        "description": ""
      },
      "position": {
        "x": 305.4817266215634,
        "y": 214.0290152877761
      },
      "measured": {
        "width": 150,
        "height": 48
      }
    }
  ],
  "edges": [
    {
      "type": "editable",
      "reconnectable": true,
      "data": {
        "markerType": "open-arrow"
      },
      "source": "node-5",
      "target": "node-6",
      "id": "qz-edge__node-5-node-6"
    }
  ]
}`;

describe('documentText', () => {
  it('writes the two-node worked example byte for byte from a history of edits', () => {
    const first = createNodeAt([], 5, nodeCreation('start'), { x: 300, y: 100 });
    let nodes = first.nodes;
    const nodeCounter = first.nodeCounter;
    const made = createNodeAt(nodes, nodeCounter, nodeCreation('process'), { x: 300, y: 200 });
    nodes = made.nodes.map((n): FlowNode =>
      n.id === 'node-6' ? { ...n, position: { x: 305.4817266215634, y: 214.0290152877761 } } : n,
    );
    const measure = (id: string) => ({ type: 'dimensions' as const, id, dimensions: { width: 150, height: 48 } });
    nodes = applyNodeChanges(nodes, [measure('node-5'), measure('node-6')]);
    nodes = applyNodeChanges(nodes, [{ type: 'select', id: 'node-5', selected: true }]);
    nodes = applyNodeChanges(nodes, [{ type: 'position', id: 'node-5', position: { x: 220, y: 80 }, dragging: true }]);
    nodes = applyNodeChanges(nodes, [
      { type: 'position', id: 'node-5', position: { x: 240, y: 100 }, dragging: false },
    ]);
    nodes = applyNodeChanges(nodes, [{ type: 'select', id: 'node-5', selected: false }]);
    const edges = connect([], { source: 'node-5', sourceHandle: null, target: 'node-6', targetHandle: null });
    expect(documentText(nodes, edges)).toBe(WORKED_EXAMPLE);
  });

  it('writes an empty diagram as four lines', () => {
    expect(documentText([], [])).toBe('{\n  "nodes": [],\n  "edges": []\n}');
  });

  it('writes the start-up sample in its own key order', () => {
    const text = documentText(sampleNodes(), sampleEdges());
    expect(text).toContain(
      [
        '    {',
        '      "id": "3",',
        '      "type": "condition",',
        '      "data": {',
        '        "label": "Decision",',
        '        "color": "",',
        '        "borderColor": "#334155",',
        '        "borderStyle": "solid",',
        '        "description": "Decision step",',
        '        "condition": "value > 10",',
        '        "yesLabel": "Yes",',
        '        "noLabel": "No"',
        '      },',
        '      "position": {',
        '        "x": 400,',
        '        "y": 150',
        '      }',
        '    },',
      ].join('\n'),
    );
    expect(text).toContain(
      [
        '    {',
        '      "id": "e1-2",',
        '      "source": "1",',
        '      "target": "2",',
        '      "type": "editable",',
        '      "animated": true,',
        '      "label": "next",',
        '      "reconnectable": true',
        '    },',
      ].join('\n'),
    );
    expect(text).not.toMatch(/\n$/);
  });

  it.each([
    [250, '250'],
    [1e21, '1e+21'],
    [-1e21, '-1e+21'],
    [1e-7, '1e-7'],
    [0.000001, '0.000001'],
    [0.1 + 0.2, '0.30000000000000004'],
    [-0, '-0'],
    [123456789012345680000, '123456789012345680000'],
    [5e-324, '5e-324'],
  ])('writes the number %s as %s', (value, text) => {
    expect(jsonText(value)).toBe(text);
    expect(Object.is(JSON.parse(text), value)).toBe(true);
  });

  it.each([NaN, Infinity, -Infinity])('refuses to write %s instead of writing null', (value) => {
    expect(() => documentText([{ id: 'a', position: { x: value, y: 0 } }], [])).toThrow(/cannot write/);
  });

  it.each([
    ['quote and backslash', 'a"b\\c', '"a\\"b\\\\c"'],
    ['named controls', '\b\f\n\r\t', '"\\b\\f\\n\\r\\t"'],
    ['other controls in lower-case hex', '\u0001\u001f', '"\\u0001\\u001f"'],
    ['slash and DEL as they are', '/\u007f', '"/\u007f"'],
    ['Chinese text as itself', '开始 → 结束', '"开始 → 结束"'],
    ['emoji as itself', '😀', '"😀"'],
  ])('escapes strings: %s', (_name, value, text) => {
    expect(jsonText(value)).toBe(text);
  });

  it('writes a lone surrogate as U+FFFD and keeps paired ones', () => {
    expect(jsonText(['\ud800', 'a\udc00b', '😀', '\ud83d\ud83d\ude00'])).toBe(
      '[\n  "\ufffd",\n  "a\ufffdb",\n  "😀",\n  "\ufffd😀"\n]',
    );
    const text = documentText([{ id: '\udfff', data: { label: 'x\ud800' }, position: { x: 0, y: 0 } }], []);
    expect(text).not.toMatch(/[\ud800-\udfff]/u);
    expect(readDocument(text).nodes[0]).toEqual({ id: '\ufffd', data: { label: 'x\ufffd' }, position: { x: 0, y: 0 } });
  });

  it('writes nested empty records and arrays inline, null, booleans and skips absent values', () => {
    expect(jsonText({ a: {}, b: [], c: null, d: [true, false], e: undefined })).toBe(
      '{\n  "a": {},\n  "b": [],\n  "c": null,\n  "d": [\n    true,\n    false\n  ]\n}',
    );
  });

  // The platform's JSON.stringify writes plain lists; whatever it would write otherwise goes to the writer.
  it.each<[string, 'native' | 'writer', unknown]>([
    ['the start-up sample', 'native', { nodes: sampleNodes(), edges: sampleEdges() }],
    [
      'absent values, nulls, nesting, controls and Chinese',
      'native',
      { a: [undefined, null, { b: undefined, c: '\u0001开始' }] },
    ],
    ['a record without a prototype', 'native', Object.assign(Object.create(null) as object, { x: 1 })],
    ['-0 deep inside', 'writer', { nodes: [{ position: { x: 1, y: -0 } }] }],
    ['a lone surrogate in a key', 'writer', { ['k\udc00']: 1 }],
    ['a lone surrogate in a value', 'writer', ['a\ud800']],
    ['a label that reads like an escaped surrogate', 'writer', ['\\ud800']],
    // eslint-disable-next-line no-sparse-arrays -- the hole is the case
    ['a hole in a list', 'writer', [1, , 2]],
    ['a boxed number', 'writer', { n: new Number(3) }],
    ['a date', 'writer', { when: new Date(0) }],
  ])('writes %s by the %s, with the same text', (_name, by, value) => {
    expect(nativeJsonText(value) === null ? 'writer' : 'native').toBe(by);
    expect(jsonText(value)).toBe(writtenJsonText(value));
  });

  it.each<[string, unknown]>([
    ['NaN', { x: NaN }],
    ['a function', { f: () => 1 }],
    ['a function in a list', [() => 1]],
    ['a big integer', { n: 1n }],
    ['a record with toJSON', { r: { toJSON: () => 'x', y: 1 } }],
  ])('refuses %s whichever writes it', (_name, value) => {
    expect(nativeJsonText(value)).toBeNull();
    expect(() => jsonText(value)).toThrow(/cannot write/);
  });

  it('reads back what it writes, unknown keys and key order included', () => {
    const nodes: FlowNode[] = [{ zeta: 1, id: 'n', position: { y: 2, x: -0 }, extra: { deep: ['x', null] } }];
    const text = documentText(nodes, []);
    const back = readDocument(text);
    expect(documentText(back.nodes!, back.edges!)).toBe(text);
    expect(Object.keys(back.nodes![0])).toEqual(['zeta', 'id', 'position', 'extra']);
  });
});

describe('documentText of records written before', () => {
  const plain = (id: string, label: string): FlowNode => ({
    id,
    data: { label, tags: [], extra: { list: [1, { deep: '开始\n"q"' }] } },
    position: { x: 1.5, y: -2 },
  });
  const edge = (id: string, source: string, target: string) => ({ id, source, target, data: {} });

  // Written twice: the second time from the texts kept the first time. Both must be the writer's text.
  it.each<[string, NodeList, EdgeList]>([
    ['the start-up sample', sampleNodes(), sampleEdges()],
    ['two empty lists', [], []],
    ['records and no connections', [plain('a', 'A'), plain('b', '')], []],
    ['a connection without nodes', [], [edge('e', 'a', 'b')]],
    ['the same record twice', [plain('a', 'x'), plain('b', 'y')], [edge('e', 'a', 'b'), edge('e', 'a', 'b')]],
    ['-0 in one record', [plain('a', 'A'), { id: 'z', position: { x: -0, y: 0 } }], []],
    ['a lone surrogate in one record', [plain('a', 'A'), plain('b', 'x\ud800')], []],
    ['an item that is not a record', [plain('a', 'A'), 'odd' as unknown as FlowNode, null as unknown as FlowNode], []],
    // eslint-disable-next-line no-sparse-arrays -- the hole is the case
    ['a hole in a list', [plain('a', 'A'), , plain('b', 'B')] as FlowNode[], []],
  ])('%s', (_name, nodes, edges) => {
    const expected = writtenJsonText({ nodes, edges });
    expect(documentText(nodes, edges)).toBe(expected);
    expect(documentText(nodes, edges)).toBe(expected);
    expect(plainDocumentText(nodes, edges) ?? expected).toBe(expected);
  });

  it('writes an edited record anew and keeps the others', () => {
    const nodes = [plain('a', 'A'), plain('b', 'B'), plain('c', 'C')];
    const edges = [edge('e1', 'a', 'b')];
    documentText(nodes, edges);
    // An edit replaces the record; the old one may still be in the undo history and written again later.
    const edited = [nodes[0]!, { ...nodes[1]!, position: { x: 9, y: 9 } }, nodes[2]!];
    const moreEdges = [...edges, edge('e2', 'b', 'c')];
    expect(documentText(edited, moreEdges)).toBe(writtenJsonText({ nodes: edited, edges: moreEdges }));
    expect(documentText(edited, moreEdges)).toContain('"x": 9');
    expect(documentText(nodes, edges)).toBe(writtenJsonText({ nodes, edges }));
  });

  it('refuses a number JSON cannot hold even among records written before', () => {
    const nodes = [plain('a', 'A')];
    documentText(nodes, []);
    expect(() => documentText([...nodes, { id: 'n', position: { x: NaN, y: 0 } }], [])).toThrow(/cannot write/);
  });
});

describe('readDocument', () => {
  const node = (id: string) => ({ id, position: { x: 0, y: 0 } });

  it.each([
    ['both arrays', '{"nodes":[{"id":"a","position":{"x":1,"y":2}}],"edges":[]}', 1, 0],
    ['edges missing, read as empty', '{"nodes":[]}', 0, 0],
    ['nodes missing, read as empty', '{"edges":[]}', 0, 0],
    ['extra members dropped', '{"nodes":[],"edges":[],"version":3}', 0, 0],
  ])('%s', (_name, text, nodeCount, edgeCount) => {
    const doc = readDocument(text);
    expect(Object.keys(doc)).toEqual(['nodes', 'edges']);
    expect([doc.nodes.length, doc.edges.length]).toEqual([nodeCount, edgeCount]);
  });

  it.each([
    ['not JSON', '{nodes:[]}', 'notJson'],
    ['byte-order mark', '\ufeff{"nodes":[]}', 'notJson'],
    ['empty text', '', 'notJson'],
    ['top-level null', 'null', 'topNull'],
    ['top-level empty array', '[]', 'notDocument'],
    ['top-level array', '[1,2]', 'notDocument'],
    ['top-level number', '42', 'notDocument'],
    ['top-level string', '"x"', 'notDocument'],
    ['top-level record without lists', '{}', 'noLists'],
    ['record with other members only', '{"version":3}', 'noLists'],
    ['nodes not an array', '{"nodes":{},"edges":[]}', 'listNotArray'],
    ['edges null', '{"nodes":[],"edges":null}', 'listNotArray'],
    ['number overflowing to infinity', '{"nodes":[],"big":1e400}', 'numberRange'],
    ['third node without position', JSON.stringify({ nodes: [node('a'), node('b'), { id: 'c' }] }), 'nodeNoPosition'],
    [
      'node position with text x',
      JSON.stringify({ nodes: [{ id: 'a', position: { x: '1', y: 2 } }] }),
      'nodeNoPosition',
    ],
    ['node that is not a record', JSON.stringify({ nodes: [node('a'), [1]] }), 'nodeNotRecord'],
    ['node null', JSON.stringify({ nodes: [null] }), 'nodeNotRecord'],
    ['node with numeric id', JSON.stringify({ nodes: [{ id: 5, position: { x: 0, y: 0 } }] }), 'nodeNoId'],
    ['repeated node id', JSON.stringify({ nodes: [node('a'), node('a')] }), 'nodeDuplicateId'],
    ['edge not a record', JSON.stringify({ nodes: [], edges: ['e'] }), 'edgeNotRecord'],
    ['edge without id', JSON.stringify({ edges: [{ source: 'a', target: 'b' }] }), 'edgeNoId'],
    ['repeated edge id', JSON.stringify({ edges: [{ id: 'e' }, { id: 'e' }] }), 'edgeDuplicateId'],
    ['edge without source', JSON.stringify({ nodes: [node('a')], edges: [{ id: 'e', target: 'a' }] }), 'edgeNoEnd'],
    [
      'edge with numeric target',
      JSON.stringify({ nodes: [node('a')], edges: [{ id: 'e', source: 'a', target: 1 }] }),
      'edgeNoEnd',
    ],
    [
      'edge to no node',
      JSON.stringify({ nodes: [node('a')], edges: [{ id: 'e', source: 'a', target: 'b' }] }),
      'edgeUnknownNode',
    ],
    [
      'edge from no node',
      JSON.stringify({ nodes: [node('a')], edges: [{ id: 'e', source: 'x', target: 'a' }] }),
      'edgeUnknownNode',
    ],
  ])('refuses %s', (_name, text, kind) => {
    try {
      readDocument(text);
      expect.unreachable();
    } catch (e) {
      expect(e).toBeInstanceOf(DocumentReadError);
      expect((e as DocumentReadError).problem.kind).toBe(kind);
    }
  });

  it('names the first problem with its position in the list', () => {
    expect(() => readDocument(JSON.stringify({ nodes: [node('a'), node('b'), { id: 'c' }] }))).toThrow(
      'node 3 has no position',
    );
  });

  it('refuses nesting deeper than the limit but takes the limit itself', () => {
    const nested = (depth: number) => `{"nodes":[],"x":${'['.repeat(depth - 1)}${']'.repeat(depth - 1)}}`;
    expect(() => readDocument(nested(MAX_DEPTH))).not.toThrow();
    expect(() => readDocument(nested(MAX_DEPTH + 1))).toThrow(/nested too deeply/);
    expect(() => readDocument(`{"x":${'['.repeat(200000)}${']'.repeat(200000)}}`)).toThrow(/nested too deeply/);
  });

  it('names the end of a connection that names no node', () => {
    expect(() =>
      readDocument(JSON.stringify({ nodes: [node('a')], edges: [{ id: 'e', source: 'a', target: 'gone' }] })),
    ).toThrow('connection 1 names the target "gone", which is no node');
  });

  it('refuses a label past the length limit and more connections between two nodes than the limit, at the limit takes them', () => {
    const label = (n: number) => 'x'.repeat(n);
    const linked = (count: number, back = 0) => ({
      nodes: [node('a'), node('b')],
      edges: [
        ...Array.from({ length: count }, (_, i) => ({ id: `e${i}`, source: 'a', target: 'b' })),
        ...Array.from({ length: back }, (_, i) => ({ id: `r${i}`, source: 'b', target: 'a' })),
      ],
    });
    const cases: [string, unknown, string | null][] = [
      ['a node label at the limit', { nodes: [{ ...node('a'), data: { label: label(MAX_LABEL_LENGTH) } }] }, null],
      [
        'a node label past it',
        { nodes: [node('a'), { ...node('b'), data: { label: label(MAX_LABEL_LENGTH + 1) } }] },
        'node 2 has a label longer than 100,000 characters',
      ],
      [
        'a connection label past it',
        { ...linked(1), edges: [{ id: 'e', source: 'a', target: 'b', label: label(MAX_LABEL_LENGTH + 1) }] },
        'connection 1 has a label longer than 100,000 characters',
      ],
      ['connections at the limit', linked(MAX_CONNECTIONS_BETWEEN_TWO_NODES), null],
      [
        'one more, either way round',
        linked(MAX_CONNECTIONS_BETWEEN_TWO_NODES, 1),
        'more than 100 connections join "a" and "b"',
      ],
    ];
    for (const [name, doc, refused] of cases) {
      const read = () => readDocument(JSON.stringify(doc));
      if (refused === null) expect(read, name).not.toThrow();
      else expect(read, name).toThrow(refused);
    }
  });

  it('takes records without data, handles or types unchanged', () => {
    const text =
      '{"nodes":[{"id":"a","position":{"x":0,"y":0}},{"id":"b","position":{"x":0,"y":0}}],' +
      '"edges":[{"id":"e","source":"a","target":"b","sourceHandle":null,"type":"step"}]}';
    expect(readDocument(text).edges).toEqual([{ id: 'e', source: 'a', target: 'b', sourceHandle: null, type: 'step' }]);
  });
});
