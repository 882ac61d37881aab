// The rules of what is one undo step, through the store and on the history alone.
import { describe, expect, it } from 'vitest';
import type { NodeChange } from '../../model/records';
import { storeHarness } from './storeHarness';

/** With the session commands, the sample measured as after its first drawing. */
const withSession = () => storeHarness({ session: true, measured: true });

type Setup = ReturnType<typeof withSession>;

const move = (id: string, x: number, y: number, dragging?: boolean): NodeChange => ({
  type: 'position',
  id,
  position: { x, y },
  ...(dragging === undefined ? {} : { dragging }),
});

describe('undo and redo in the editor state', () => {
  it.each<[string, (t: Setup) => void]>([
    [
      // The new node comes selected; selection is no part of a step, so the comparison leaves it out.
      'a node from the toolbar',
      ({ store }) => (
        store.addNode('process'),
        store.applyNodeChangeSet([{ type: 'select', id: 'node-5', selected: false }])
      ),
    ],
    ['a pasted node', ({ store }) => (store.selectionChanged([{ id: '2' }], []), store.copyNode(), store.pasteNode())],
    [
      'a whole drag, press to release',
      ({ store }) => {
        for (const x of [110, 130, 160]) store.applyNodeChangeSet([move('2', x, 150, true)]);
        store.applyNodeChangeSet([move('2', 160, 150, false)]);
      },
    ],
    ['an arrow-key move', ({ store }) => store.applyNodeChangeSet([move('2', 105, 150)])],
    [
      'a node deleted with its connection in one task',
      ({ store }) => {
        store.applyEdgeChangeSet([{ type: 'remove', id: 'e1-2' }]);
        store.applyNodeChangeSet([{ type: 'remove', id: '2' }]);
      },
    ],
    [
      'a connection',
      ({ store }) => store.connect({ source: '2', sourceHandle: null, target: '4', targetHandle: null }),
    ],
    [
      'a reconnection',
      ({ store }) =>
        store.reconnect({ id: 'e1-2' }, { source: '1', sourceHandle: null, target: '4', targetHandle: null }),
    ],
    ['a label edited on the canvas', ({ store }) => store.updateNode('2', { label: 'Renamed' }, undefined, true)],
    [
      'typing in a panel field with short pauses',
      ({ store, clock }) => {
        for (const label of ['P', 'Pr', 'Pro']) {
          store.updateEdge('e1-2', { label });
          clock.advance(600);
        }
      },
    ],
    ['a shape switch', ({ store, s }) => store.updateNode('2', { ...s().nodes[1].data }, 'condition')],
    [
      'an automatic layout',
      ({ store, s }) =>
        store.replaceLists(
          s().nodes.map((n) => ({ ...n, position: { x: 0, y: 0 } })),
          s().edges,
        ),
    ],
  ])('%s is one step: undo restores the document exactly, redo brings it back', (_name, act) => {
    const t = withSession();
    const before = t.text();
    act(t);
    const after = t.text();
    expect(after).not.toBe(before);
    expect(t.s()).toMatchObject({ canUndo: true, hasEdits: true });
    expect(t.store.undo()).toBe(true);
    expect(t.text()).toBe(before);
    expect(t.s()).toMatchObject({ canUndo: false, canRedo: true, hasEdits: false });
    expect(t.store.redo()).toBe(true);
    expect(t.text()).toBe(after);
  });

  it('a typing pause of over a second, or leaving the field, starts a new step', () => {
    const { store, clock, s } = withSession();
    store.updateEdge('e1-2', { label: 'a' });
    clock.advance(1500);
    store.updateEdge('e1-2', { label: 'ab' });
    store.sealHistory();
    store.updateEdge('e1-2', { label: 'abc' });
    const labels = [s().edges[0].label];
    while (store.undo()) labels.push(s().edges[0].label);
    expect(labels).toEqual(['abc', 'ab', 'a', 'next']);
  });

  it('selection and measurement are no steps, and undo keeps them for the items that still exist', () => {
    const { store, s } = withSession();
    store.applyNodeChangeSet([{ type: 'select', id: '3', selected: true }]);
    expect(s()).toMatchObject({ canUndo: false, hasEdits: false, unsaved: true });
    store.addNode('process');
    store.applyNodeChangeSet([
      { type: 'dimensions', id: 'node-5', dimensions: { width: 150, height: 40 } },
      { type: 'dimensions', id: '3', dimensions: { width: 160, height: 90 } },
      { type: 'select', id: '3', selected: false },
      { type: 'select', id: 'node-5', selected: true },
    ]);
    store.selectionChanged([{ id: 'node-5' }], []);
    store.undo();
    expect(s().nodes.map((n) => n.id)).toEqual(['1', '2', '3', '4']);
    expect(s().nodes[2]).toMatchObject({ selected: false, measured: { width: 160, height: 90 } });
    // The selected node is gone, so it leaves the selection.
    expect(s().selection).toBeNull();
    store.redo();
    // Back, with its size, but not selected: the selection stays what it is on screen.
    expect(s().nodes[4]).toMatchObject({ id: 'node-5', selected: false, measured: { width: 150, height: 40 } });
  });

  it('Select All and a menu selecting its item are no steps', () => {
    const { store, s } = withSession();
    store.selectAll();
    store.selectItem({ type: 'node', id: '2' });
    expect(s()).toMatchObject({ canUndo: false, hasEdits: false });
  });

  it('a press released without a move is no step', () => {
    const { store, s } = withSession();
    store.applyNodeChangeSet([move('2', 100, 150, false)]);
    expect(s().canUndo).toBe(false);
  });

  it('keeps 200 steps', () => {
    const { store } = withSession();
    for (let i = 0; i < 205; i++) store.applyNodeChangeSet([move('2', 100 + i, 150)]);
    let undone = 0;
    while (store.undo()) undone++;
    expect(undone).toBe(200);
  });
});
