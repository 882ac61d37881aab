import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode } from './records';
import { copyGroup, deleteSelected, pasteGroup, selectAll, selectItem, type NodeGroup } from './selectionEdits';

const node = (id: string, x: number, y: number, selected?: boolean): FlowNode => ({
  id,
  type: 'output',
  data: { label: id.toUpperCase() },
  position: { x, y },
  ...(selected === undefined ? {} : { selected }),
});
const edge = (id: string, source: string, target: string, extra: Partial<FlowEdge> = {}): FlowEdge => ({
  id,
  source,
  target,
  label: id,
  ...extra,
});

// a and b selected; c not. a→b twice (once by named handles) runs inside the pair, the others leave it.
const nodes = [node('a', 0, 0, true), node('b', 100, 20, true), node('c', 200, 40)];
const edges = [
  edge('ab', 'a', 'b'),
  edge('bc', 'b', 'c', { selected: true }),
  edge('ca', 'c', 'a'),
  edge('ab-handles', 'a', 'b', { sourceHandle: 'right', targetHandle: 'left', type: 'smoothstep' }),
];
const ids = (list: readonly { id: string }[]) => list.map((r) => r.id);

describe('copyGroup', () => {
  it.each([
    ['nothing selected', nodes.map((n) => ({ ...n, selected: false })), null],
    [
      'one node selected (the single-node clipboard takes it)',
      [nodes[0], { ...nodes[1], selected: false }, nodes[2]],
      null,
    ],
    ['two nodes', nodes, { nodes: ['a', 'b'], edges: ['ab', 'ab-handles'] }],
    [
      'three nodes',
      nodes.map((n) => ({ ...n, selected: true })),
      { nodes: ['a', 'b', 'c'], edges: ['ab', 'bc', 'ca', 'ab-handles'] },
    ],
  ])('%s', (_name, list, expected) => {
    const group = copyGroup(list, edges);
    expect(group && { nodes: ids(group.nodes), edges: ids(group.edges) }).toEqual(expected);
  });

  it('copies deeply, so later edits of the diagram do not reach the clipboard', () => {
    const group = copyGroup(nodes, edges)!;
    expect(group.nodes[0]).toEqual(nodes[0]);
    expect(group.nodes[0]).not.toBe(nodes[0]);
    expect(group.nodes[0].data).not.toBe(nodes[0].data);
    expect(group.edges[0]).not.toBe(edges[0]);
  });
});

describe('pasteGroup', () => {
  const group = copyGroup(nodes, edges)!;
  const frozen = structuredClone(group);

  it('adds fresh nodes 40 px right and down with the inner connections re-attached, and selects only them', () => {
    const made = pasteGroup(nodes, edges, 5, group);
    expect(made.nodeCounter).toBe(7);
    expect(made.nodes.map((n) => [n.id, n.selected, n.position, n.data?.label])).toEqual([
      ['a', false, { x: 0, y: 0 }, 'A'],
      ['b', false, { x: 100, y: 20 }, 'B'],
      ['c', undefined, { x: 200, y: 40 }, 'C'],
      ['node-5', true, { x: 40, y: 40 }, 'A'],
      ['node-6', true, { x: 140, y: 60 }, 'B'],
    ]);
    expect(made.edges.slice(4)).toEqual([
      { id: 'qz-edge__node-5-node-6', source: 'node-5', target: 'node-6', label: 'ab', selected: true },
      {
        id: 'qz-edge__node-5right-node-6left',
        source: 'node-5',
        target: 'node-6',
        label: 'ab-handles',
        sourceHandle: 'right',
        targetHandle: 'left',
        type: 'smoothstep',
        selected: true,
      },
    ]);
    expect(made.edges.slice(0, 4).map((e) => e.selected)).toEqual([undefined, false, undefined, undefined]);
    expect(group).toEqual(frozen);
  });

  it.each([
    [
      'a node id already in use is skipped',
      [...nodes, node('node-6', 0, 0)],
      [],
      ['node-5', 'node-7'],
      ['qz-edge__node-5-node-7'],
    ],
    [
      'a connection id already in use gets a number',
      nodes,
      [edge('qz-edge__node-5-node-6', 'x', 'y')],
      ['node-5', 'node-6'],
      ['qz-edge__node-5-node-6-2'],
    ],
  ])('%s', (_name, list, existing, newNodes, newEdges) => {
    const made = pasteGroup(list, existing, 5, { nodes: group.nodes, edges: group.edges.slice(0, 1) });
    expect(ids(made.nodes.slice(list.length))).toEqual(newNodes);
    expect(ids(made.edges.slice(existing.length))).toEqual(newEdges);
  });

  it('pastes one copy twice at the same place with new ids', () => {
    const once = pasteGroup(nodes, edges, 5, group);
    const twice = pasteGroup(once.nodes, once.edges, once.nodeCounter, group);
    expect(twice.nodes.slice(5).map((n) => [n.id, n.position])).toEqual([
      ['node-7', { x: 40, y: 40 }],
      ['node-8', { x: 140, y: 60 }],
    ]);
    expect(twice.nodes.filter((n) => n.selected).map((n) => n.id)).toEqual(['node-7', 'node-8']);
    expect(twice.edges.filter((e) => e.selected).map((e) => [e.source, e.target])).toEqual([
      ['node-7', 'node-8'],
      ['node-7', 'node-8'],
    ]);
  });

  it('drops a connection whose end is not in the group', () => {
    const loose: NodeGroup = { nodes: group.nodes, edges: [edge('bc', 'b', 'c')] };
    expect(pasteGroup(nodes, edges, 5, loose).edges).toHaveLength(4);
  });
});

describe('selectAll and deleteSelected', () => {
  it('selects every record, keeping the ones already selected and a fully selected list', () => {
    const all = selectAll(nodes, edges);
    expect([...all.nodes, ...all.edges].every((r) => r.selected === true)).toBe(true);
    expect(all.nodes[0]).toBe(nodes[0]);
    expect(all.edges[1]).toBe(edges[1]);
    const again = selectAll(all.nodes, all.edges);
    expect(again.nodes).toBe(all.nodes);
    expect(again.edges).toBe(all.edges);
  });

  it.each([
    ['the selected nodes, their connections and the selected connection', nodes, edges, ['c'], []],
    [
      'only a selected connection',
      nodes.map((n) => ({ ...n, selected: false })),
      edges,
      ['a', 'b', 'c'],
      ['ab', 'ca', 'ab-handles'],
    ],
  ])('removes %s', (_name, list, edgeList, keptNodes, keptEdges) => {
    const next = deleteSelected(list, edgeList);
    expect([ids(next.nodes), ids(next.edges)]).toEqual([keptNodes, keptEdges]);
  });

  it('leaves both lists as they are when nothing is selected', () => {
    const plain = nodes.map((n) => ({ ...n, selected: false }));
    const plainEdges = edges.map((e) => ({ ...e, selected: false }));
    const next = deleteSelected(plain, plainEdges);
    expect(next.nodes).toBe(plain);
    expect(next.edges).toBe(plainEdges);
  });
});

describe('selectItem', () => {
  const plain = nodes.map((n) => ({ ...n, selected: false }));
  it.each([
    ['an unselected node alone', nodes, edges, { type: 'node', id: 'c' }, ['c'], []],
    ['an unselected connection alone', nodes, edges, { type: 'edge', id: 'ca' }, [], ['ca']],
    ['nothing new for a node already selected', nodes, edges, { type: 'node', id: 'a' }, ['a', 'b'], ['bc']],
    ['nothing for an unknown id', plain, edges, { type: 'node', id: 'zz' }, [], ['bc']],
  ] as const)('selects %s', (_name, list, edgeList, item, selNodes, selEdges) => {
    const next = selectItem(list, edgeList, item);
    expect([ids(next.nodes.filter((n) => n.selected)), ids(next.edges.filter((e) => e.selected))]).toEqual([
      selNodes,
      selEdges,
    ]);
  });
});
