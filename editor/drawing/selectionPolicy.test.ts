import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode } from '../model/records';
import { applyEdgeChanges, applyNodeChanges } from '../model/diagram';
import { itemClickSelection, plainClickSelection } from './selectionPolicy';

const nodes: FlowNode[] = [
  { id: '1', position: { x: 0, y: 0 }, data: {}, selected: true },
  { id: '2', position: { x: 0, y: 0 }, data: {}, selected: true },
  { id: '3', position: { x: 0, y: 0 }, data: {}, selected: false },
];
const edges: FlowEdge[] = [
  { id: 'e1-2', source: '1', target: '2', selected: true },
  { id: 'e2-3', source: '2', target: '3' },
];
const plain = { ctrlKey: false, metaKey: false, shiftKey: false };

describe('plainClickSelection', () => {
  it('leaves a plainly clicked node of a multiple selection selected alone', () => {
    expect(plainClickSelection(nodes, edges, '2', plain, true)).toEqual({
      nodes: [{ type: 'select', id: '1', selected: false }],
      edges: [{ type: 'select', id: 'e1-2', selected: false }],
    });
  });

  it.each([
    ['Ctrl', { ...plain, ctrlKey: true }, true],
    ['Meta', { ...plain, metaKey: true }, true],
    ['Shift', { ...plain, shiftKey: true }, true],
    ['a press that became a drag', plain, false],
  ])('changes nothing on a click with %s', (_name, click, held) => {
    expect(plainClickSelection(nodes, edges, '2', click, held)).toEqual({ nodes: [], edges: [] });
  });
});

describe('itemClickSelection', () => {
  // Nodes 1 and 2 and connection e1-2 are selected; node 3 and connection e2-3 are not.
  const ctrl = { ...plain, ctrlKey: true };
  const meta = { ...plain, metaKey: true };
  const off = (id: string) => ({ type: 'select', id, selected: false });
  const on = (id: string) => ({ type: 'select', id, selected: true });
  it.each([
    [
      'a plain click on an unselected node selects it alone',
      { type: 'node', id: '3' },
      plain,
      [on('3'), off('1'), off('2')],
      [off('e1-2')],
    ],
    [
      'a plain click on a selected node leaves it alone selected',
      { type: 'node', id: '2' },
      plain,
      [off('1')],
      [off('e1-2')],
    ],
    ['Ctrl adds an unselected node', { type: 'node', id: '3' }, ctrl, [on('3')], []],
    ['Ctrl takes a selected node out', { type: 'node', id: '1' }, ctrl, [off('1')], []],
    ['Cmd toggles as Ctrl does', { type: 'node', id: '1' }, meta, [off('1')], []],
    [
      'Shift adds an unselected node as Ctrl does',
      { type: 'node', id: '3' },
      { ...plain, shiftKey: true },
      [on('3')],
      [],
    ],
    ['Shift takes a selected node out', { type: 'node', id: '2' }, { ...plain, shiftKey: true }, [off('2')], []],
    ['Shift adds a connection', { type: 'edge', id: 'e2-3' }, { ...plain, shiftKey: true }, [], [on('e2-3')]],
    [
      'a plain click on an unselected connection selects it alone',
      { type: 'edge', id: 'e2-3' },
      plain,
      [off('1'), off('2')],
      [on('e2-3'), off('e1-2')],
    ],
    [
      'a plain click on a selected connection leaves it alone selected',
      { type: 'edge', id: 'e1-2' },
      plain,
      [off('1'), off('2')],
      [],
    ],
    ['Ctrl adds an unselected connection', { type: 'edge', id: 'e2-3' }, ctrl, [], [on('e2-3')]],
    ['Ctrl takes a selected connection out', { type: 'edge', id: 'e1-2' }, ctrl, [], [off('e1-2')]],
    ['a node that is not in the list changes nothing', { type: 'node', id: 'gone' }, plain, [], []],
    ['a connection that is not in the list changes nothing', { type: 'edge', id: 'gone' }, ctrl, [], []],
  ] as const)('%s', (_name, item, click, nodeChanges, edgeChanges) => {
    expect(itemClickSelection(nodes, edges, item, click)).toEqual({ nodes: nodeChanges, edges: edgeChanges });
  });

  it('applied to the lists, a plain click leaves exactly the clicked item selected', () => {
    for (const item of [
      { type: 'node', id: '3' },
      { type: 'edge', id: 'e2-3' },
    ] as const) {
      const change = itemClickSelection(nodes, edges, item, plain);
      const nextNodes = applyNodeChanges(nodes, change.nodes);
      const nextEdges = applyEdgeChanges(edges, change.edges);
      const selected = [...nextNodes, ...nextEdges].filter((r) => r.selected === true).map((r) => r.id);
      expect(selected).toEqual([item.id]);
    }
  });
});
