import { describe, expect, it } from 'vitest';
import {
  applyEdgeChanges,
  applyNodeChanges,
  connect,
  copyNode,
  createNodeAt,
  freeNodeNumber,
  inPlaceChanges,
  pasteNode,
  recordFinder,
  reconnect,
  selectionOf,
  updateEdge,
  updateNode,
} from './diagram';
import { keepsStyle, nodeCreation } from '../kinds';
import type { FlowEdge, FlowNode, NewConnection, NodeChange } from './records';
import { sampleEdges, sampleNodes } from './sample';

const n = (id: string, extra: Partial<FlowNode> = {}): FlowNode => ({ id, position: { x: 0, y: 0 }, ...extra });
const ids = (list: readonly { id: string }[]) => list.map((r) => r.id);

describe('applyNodeChanges', () => {
  const list = [n('a'), n('b'), n('c')];

  it.each<[string, NodeChange[], string[]]>([
    ['remove drops the node', [{ type: 'remove', id: 'b' }], ['a', 'c']],
    [
      'remove voids the whole group, whatever its place',
      [
        { type: 'select', id: 'b', selected: true },
        { type: 'remove', id: 'b' },
        { type: 'select', id: 'b', selected: true },
      ],
      ['a', 'c'],
    ],
    [
      'unknown ids have no effect',
      [
        { type: 'remove', id: 'zz' },
        { type: 'select', id: 'yy', selected: true },
      ],
      ['a', 'b', 'c'],
    ],
  ])('%s', (_name, changes, expected) => {
    expect(ids(applyNodeChanges(list, changes))).toEqual(expected);
  });

  it('always gives a new list, untouched records keep their identity', () => {
    const next = applyNodeChanges(list, [{ type: 'select', id: 'a', selected: true }]);
    expect(next).not.toBe(list);
    expect(next[1]).toBe(list[1]);
    expect(list[0].selected).toBeUndefined();
    expect(applyNodeChanges(list, [])).not.toBe(list);
  });

  it('applies a group in order and appends new keys in first-set order', () => {
    const [node] = applyNodeChanges(
      [n('a', { data: { label: 'x' }, zz: 'kept' })],
      [
        { type: 'dimensions', id: 'a', dimensions: { width: 150, height: 48 } },
        { type: 'select', id: 'a', selected: true },
        { type: 'position', id: 'a', position: { x: 20, y: 40 }, dragging: true },
        { type: 'position', id: 'a', dragging: false },
        { type: 'select', id: 'a', selected: false },
      ],
    );
    expect(node).toEqual({
      id: 'a',
      position: { x: 20, y: 40 },
      data: { label: 'x' },
      zz: 'kept',
      measured: { width: 150, height: 48 },
      selected: false,
      dragging: false,
    });
    expect(Object.keys(node)).toEqual(['id', 'position', 'data', 'zz', 'measured', 'selected', 'dragging']);
  });

  it('keeps unknown keys of the position record when moving', () => {
    const [node] = applyNodeChanges(
      [n('a', { position: { x: 1, y: 2, z: 3 } })],
      [{ type: 'position', id: 'a', position: { x: 5, y: 6 } }],
    );
    expect(node.position).toEqual({ x: 5, y: 6, z: 3 });
  });

  it('a run of changes lands on the records it names, across lists and with an id used twice', () => {
    const first = [n('a'), n('b'), n('c')];
    let list = first;
    for (let x = 1; x <= 3; x++) list = applyNodeChanges(list, [{ type: 'position', id: 'b', position: { x, y: 0 } }]);
    expect(list.map((r) => r.position.x)).toEqual([0, 3, 0]);
    // The same ids in another order, and an older list: each change finds the record in its own list.
    const reordered = applyNodeChanges([list[2], list[0], list[1]], [{ type: 'select', id: 'c', selected: true }]);
    expect(reordered.map((r) => r.selected === true)).toEqual([true, false, false]);
    const older = applyNodeChanges(first, [{ type: 'position', id: 'c', position: { x: 9, y: 0 } }]);
    expect(older.map((r) => r.position.x)).toEqual([0, 0, 9]);
    // An id used twice: both records take the change.
    const twice = applyNodeChanges([n('a'), n('b'), n('a')], [{ type: 'select', id: 'a', selected: true }]);
    expect(twice.map((r) => r.selected === true)).toEqual([true, false, true]);
    // A removal, then a move of a record after it.
    const removed = applyNodeChanges(list, [{ type: 'remove', id: 'a' }]);
    const moved = applyNodeChanges(removed, [{ type: 'position', id: 'c', position: { x: 7, y: 0 } }]);
    expect(moved.map((r) => [r.id, r.position.x])).toEqual([
      ['b', 3],
      ['c', 7],
    ]);
  });

  it('applies edge selection and removal the same way', () => {
    const edges = sampleEdges();
    const next = applyEdgeChanges(edges, [
      { type: 'select', id: 'e1-3', selected: true },
      { type: 'remove', id: 'e3-4' },
    ]);
    expect(ids(next)).toEqual(['e1-2', 'e1-3']);
    expect(next[1].selected).toBe(true);
    expect(next[0]).toBe(edges[0]);
  });
});

describe('changes that keep every record in its place', () => {
  const list = [n('a'), n('b'), n('c'), n('d')];
  const move = (id: string): NodeChange => ({ type: 'position', id, position: { x: 20, y: 40 }, dragging: true });
  const select = (id: string): NodeChange => ({ type: 'select', id, selected: true });
  const size = (id: string): NodeChange => ({ type: 'dimensions', id, dimensions: { width: 150, height: 48 } });

  it.each<[string, NodeChange[][], { at: number[]; selects: boolean } | null]>([
    ['a move', [[move('b')]], { at: [1], selects: false }],
    [
      'a drag of two nodes over three frames',
      [[move('a'), move('c')], [move('a'), move('c')], [move('c')]],
      { at: [0, 2], selects: false },
    ],
    ['a new size', [[size('d')]], { at: [3], selects: false }],
    ['a selection, then moves', [[select('b')], [move('b')], [move('b')]], { at: [1], selects: true }],
    ['an unknown id changes nothing', [[move('zz')]], { at: [], selects: false }],
    ['a removal is not in place', [[move('a')], [{ type: 'remove', id: 'c' }]], null],
    ['more changes apart than are followed', Array.from({ length: 9 }, () => [move('a')]), null],
  ])('%s', (_name, sets, expected) => {
    const after = sets.reduce<readonly FlowNode[]>((l, set) => applyNodeChanges(l, set), list);
    const got = inPlaceChanges(list, after);
    expect(got && { at: [...got.at].sort(), selects: got.selects }).toEqual(expected);
  });

  it('knows no list that did not come from the one asked about', () => {
    const moved = applyNodeChanges(list, [move('a')]);
    expect(inPlaceChanges(list, list)).toEqual({ at: [], selects: false });
    expect(inPlaceChanges(moved, list)).toBeNull();
    expect(inPlaceChanges([...list], moved)).toBeNull();
    expect(
      inPlaceChanges(
        list,
        list.map((r) => ({ ...r })),
      ),
    ).toBeNull();
  });

  it('a finder follows a record through moves, and finds it anew in any other list', () => {
    const find = recordFinder<FlowNode>();
    let now: readonly FlowNode[] = list;
    expect(find(now, 'c')).toBe(list[2]);
    for (let i = 0; i < 3; i++) {
      now = applyNodeChanges(now, [move('c')]);
      expect(find(now, 'c')).toBe(now[2]);
    }
    const reordered = [now[3]!, now[2]!, now[0]!];
    expect(find(reordered, 'c')).toBe(now[2]);
    expect(find(reordered, 'b')).toBeUndefined();
    expect(find(applyNodeChanges(reordered, [{ type: 'remove', id: 'd' }]), 'c')).toBe(now[2]);
  });
});

describe('connect', () => {
  const conn = (source: string, sourceHandle: string | null, target: string, targetHandle: string | null) =>
    ({ source, sourceHandle, target, targetHandle }) satisfies NewConnection;

  it('builds the record with the editor defaults first and no null handles', () => {
    const [edge] = connect([], { ...conn('node-5', null, 'node-6', null), type: 'step', data: { markerType: 'none' } });
    expect(Object.keys(edge)).toEqual(['type', 'reconnectable', 'data', 'source', 'target', 'id']);
    expect(edge).toEqual({
      type: 'editable',
      reconnectable: true,
      data: { markerType: 'open-arrow' },
      source: 'node-5',
      target: 'node-6',
      id: 'qz-edge__node-5-node-6',
    });
  });

  it('joins handle ids onto the id and keeps the handle keys', () => {
    const [edge] = connect([], conn('node-5', 'right-out', 'node-6', 'left-in'));
    expect(edge.id).toBe('qz-edge__node-5right-out-node-6left-in');
    expect(Object.keys(edge)).toEqual([
      'type',
      'reconnectable',
      'data',
      'source',
      'sourceHandle',
      'target',
      'targetHandle',
      'id',
    ]);
  });

  const existing: FlowEdge[] = [{ id: 'x', source: 'a', target: 'b', sourceHandle: null }];

  it.each<[string, NewConnection]>([
    ['same ends, null against absent handles', conn('a', null, 'b', null)],
    ['same ends, empty handle counts as none', conn('a', '', 'b', null)],
    ['missing source', conn('', null, 'b', null)],
    ['missing target', conn('a', null, '', null)],
  ])('refuses %s with the same list version', (_name, request) => {
    expect(connect(existing, request)).toBe(existing);
  });

  it('accepts the same nodes between other points, and the reverse direction', () => {
    expect(ids(connect(existing, conn('a', 'right-out', 'b', null))).length).toBe(2);
    expect(connect(existing, conn('b', null, 'a', null))).toHaveLength(2);
  });

  it('gives a built id that is already used a numbered suffix', () => {
    // A moved connection keeps its id; drawing again between its old ends must not repeat it.
    let edges = connect([], conn('a', null, 'b', null));
    edges = reconnect(edges, edges[0], conn('a', null, 'c', null));
    edges = connect(edges, conn('a', null, 'b', null));
    edges = reconnect(edges, edges[1], conn('a', null, 'd', null));
    edges = connect(edges, conn('a', null, 'b', null));
    expect(ids(edges)).toEqual(['qz-edge__a-b', 'qz-edge__a-b-2', 'qz-edge__a-b-3']);
  });
});

describe('reconnect', () => {
  it('moves the ends, writes null handles after the existing keys and keeps id and other keys', () => {
    const edges = sampleEdges();
    const next = reconnect(
      edges,
      { id: 'e1-3' },
      { source: '2', sourceHandle: null, target: '3', targetHandle: 'left-in' },
    );
    expect(next).not.toBe(edges);
    expect(next[1]).toEqual({ ...edges[1], source: '2', target: '3', sourceHandle: null, targetHandle: 'left-in' });
    expect(Object.keys(next[1])).toEqual([
      'id',
      'source',
      'target',
      'type',
      'label',
      'reconnectable',
      'sourceHandle',
      'targetHandle',
    ]);
    expect(next[0]).toBe(edges[0]);
  });

  it('does not test for duplicates and gives a new list even when nothing moved', () => {
    const edges: FlowEdge[] = [
      { id: 'p', source: 'a', target: 'b' },
      { id: 'q', source: 'a', target: 'c' },
    ];
    const next = reconnect(edges, { id: 'q' }, { source: 'a', sourceHandle: null, target: 'b', targetHandle: null });
    expect(next.filter((e) => e.target === 'b')).toHaveLength(2);
    expect(
      reconnect(edges, { id: 'zz' }, { source: 'a', sourceHandle: null, target: 'b', targetHandle: null }),
    ).not.toBe(edges);
  });
});

describe('selectionOf', () => {
  it.each([
    [[{ id: 'a' }], [], { type: 'node', id: 'a' }],
    [[], [{ id: 'e' }], { type: 'edge', id: 'e' }],
    [[], [], null],
    [[{ id: 'a' }, { id: 'b' }], [], null],
    [[{ id: 'a' }], [{ id: 'e' }], null],
    [[], [{ id: 'e' }, { id: 'f' }], null],
  ])('%j nodes and %j edges give %j', (nodes, edges, expected) => {
    expect(selectionOf(nodes, edges)).toEqual(expected);
  });
});

describe('node creation', () => {
  const base = { color: '', borderColor: '#334155', description: '' };
  it.each([
    ['start', 'input', { label: 'Start 5', ...base }],
    ['process', undefined, { label: 'Node 5', ...base }],
    ['decision', 'condition', { label: 'Decision 5', ...base, condition: '', yesLabel: 'Yes', noLabel: 'No' }],
    ['end', 'output', { label: 'End 5', ...base }],
  ] as const)('%s at the given place, keys in order', (kind, type, data) => {
    const { nodes, nodeCounter } = createNodeAt([], 5, nodeCreation(kind), { x: 300, y: 80 });
    const node = nodes[0];
    expect(nodeCounter).toBe(6);
    expect(Object.keys(node)).toEqual(type ? ['id', 'type', 'data', 'position'] : ['id', 'data', 'position']);
    expect(node.type).toBe(type);
    expect(node.data).toEqual(data);
    expect(Object.keys(node.data!)).toEqual(Object.keys(data));
    expect(node.position).toEqual({ x: 300, y: 80 });
  });

  it('shares one counter between kinds and paste: node-5 to node-8', () => {
    let state = { nodes: sampleNodes() as FlowNode[], nodeCounter: 5 };
    for (const kind of ['start', 'process', 'end'] as const)
      state = createNodeAt(state.nodes, state.nodeCounter, nodeCreation(kind), { x: 0, y: 0 });
    const clip = copyNode(state.nodes, { type: 'node', id: 'node-6' })!;
    state = pasteNode(state.nodes, state.nodeCounter, clip);
    expect(ids(state.nodes).slice(4)).toEqual(['node-5', 'node-6', 'node-7', 'node-8']);
    expect(state.nodes.slice(4, 7).map((x) => x.data?.label)).toEqual(['Start 5', 'Node 6', 'End 7']);
  });

  it('skips ids already in the document, for the label too', () => {
    const opened = [n('node-5'), n('node-6'), n('node-8')];
    expect(freeNodeNumber(opened, 5)).toBe(7);
    const first = createNodeAt(opened, 5, nodeCreation('start'), { x: 0, y: 0 });
    expect(first.nodes[3].id).toBe('node-7');
    expect(first.nodes[3].data?.label).toBe('Start 7');
    expect(first.nodeCounter).toBe(8);
    expect(createNodeAt(first.nodes, first.nodeCounter, nodeCreation('end'), { x: 0, y: 0 }).nodes[4].id).toBe(
      'node-9',
    );
  });
});

describe('updateNode', () => {
  const processNode = (): FlowNode => createNodeAt([], 6, nodeCreation('process'), { x: 0, y: 0 }).nodes[0];

  it('adds an empty style and no type when a process step label is edited', () => {
    const [node] = updateNode([processNode()], 'node-6', { label: 'Hi' });
    expect(node).not.toHaveProperty('type');
    expect(node.style).toEqual({});
    expect(Object.keys(node)).toEqual(['id', 'data', 'position', 'style']);
    expect(node.data?.label).toBe('Hi');
  });

  it('fills style for a solid colour and empties it for a hollow one', () => {
    let nodes = updateNode([processNode()], 'node-6', { color: '#E11D48' });
    expect(nodes[0].style).toEqual({ background: '#E11D48', color: '#fff', border: '1px solid #E11D48' });
    nodes = updateNode(nodes, 'node-6', { color: '', borderColor: '#E11D48' });
    expect(nodes[0].style).toEqual({});
    expect(nodes[0].data).toMatchObject({ color: '', borderColor: '#E11D48' });
  });

  it('keeps unknown style keys and lays new data keys after the existing ones', () => {
    const start = { ...processNode(), style: { opacity: '0.5' } };
    const [node] = updateNode([start], 'node-6', { borderStyle: 'dashed', label: 'L', color: '#000000' });
    expect(node.style).toEqual({ opacity: '0.5', background: '#000000', color: '#fff', border: '1px solid #000000' });
    expect(Object.keys(node.data!)).toEqual(['label', 'color', 'borderColor', 'description', 'borderStyle']);
  });

  it('turns a Start node into a process step with type default', () => {
    const start = createNodeAt([], 5, nodeCreation('start'), { x: 0, y: 0 }).nodes[0];
    const [node] = updateNode([start], 'node-5', { ...start.data }, 'default');
    expect(node.type).toBe('default');
    expect(Object.keys(node)).toEqual(['id', 'type', 'data', 'position', 'style']);
  });

  it('leaves the style of a condition untouched, by new type or by its own kind', () => {
    const [made] = updateNode(
      [processNode()],
      'node-6',
      { color: '#123456', yesLabel: 'Yes' },
      'condition',
      keepsStyle,
    );
    expect(made.type).toBe('condition');
    expect(made).not.toHaveProperty('style');
    expect(Object.keys(made)).toEqual(['id', 'data', 'position', 'type']);
    const decision = sampleNodes()[2];
    const [again] = updateNode([decision], '3', { color: '#123456' }, undefined, keepsStyle);
    expect(again).not.toHaveProperty('style');
  });

  it('gives a new list even for an unknown id, with every record kept', () => {
    const nodes = sampleNodes();
    const next = updateNode(nodes, 'nope', { label: 'x' });
    expect(next).not.toBe(nodes);
    next.forEach((node, i) => expect(node).toBe(nodes[i]));
  });

  it('gives a loaded node without data a data record from the patch', () => {
    const [node] = updateNode([n('a')], 'a', { label: 'x' });
    expect(node.data).toEqual({ label: 'x' });
  });
});

describe('updateEdge', () => {
  it('lays the patch over top-level keys and replaces data whole', () => {
    const edges = sampleEdges();
    const next = updateEdge(edges, 'e1-2', {
      label: 'go',
      data: { markerType: 'none', lineStyle: 'dashed' },
      animated: false,
    });
    expect(next[0]).toEqual({
      ...edges[0],
      label: 'go',
      animated: false,
      data: { markerType: 'none', lineStyle: 'dashed' },
    });
    expect(Object.keys(next[0])).toEqual([
      'id',
      'source',
      'target',
      'type',
      'animated',
      'label',
      'reconnectable',
      'data',
    ]);
    expect(next[1]).toBe(edges[1]);
  });
});

describe('copy and paste', () => {
  it('copies deeply and pastes twice at the same place, 40 px right and below, unselected', () => {
    const nodes: FlowNode[] = [
      {
        id: 'a',
        type: 'input',
        data: { label: 'A' },
        position: { x: 10, y: 20 },
        style: { color: '#fff' },
        measured: { width: 150, height: 48 },
        selected: true,
        dragging: false,
      },
    ];
    const clip = copyNode(nodes, { type: 'node', id: 'a' })!;
    (nodes[0].data as { label: string }).label = 'changed later';
    const once = pasteNode(nodes, 5, clip);
    const twice = pasteNode(once.nodes, once.nodeCounter, clip);
    const [p1, p2] = twice.nodes.slice(1);
    expect(p1).toEqual({ ...clip, id: 'node-5', selected: false, position: { x: 50, y: 60 } });
    expect(p2.position).toEqual({ x: 50, y: 60 });
    expect(p2.id).toBe('node-6');
    expect(Object.keys(p1)).toEqual(Object.keys(clip));
    expect(p1.data?.label).toBe('A');
    expect(clip.position).toEqual({ x: 10, y: 20 });
    expect(p1.data).not.toBe(p2.data);
  });

  it.each([
    ['no selection', null],
    ['a connection selected', { type: 'edge', id: 'a' }],
    ['a node that is gone', { type: 'node', id: 'zz' }],
  ] as const)('copies nothing with %s', (_name, selection) => {
    expect(copyNode([n('a')], selection)).toBeNull();
  });
});
