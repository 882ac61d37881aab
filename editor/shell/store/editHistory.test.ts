// The rules of what is one undo step, through the store and on the history alone.
import { describe, expect, it } from 'vitest';
import type { NodeChange } from '../../model/records';
import { EditHistory, TYPING_PAUSE_MS } from './editHistory';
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

describe('EditHistory on its own', () => {
  const lists = (label: string) => ({ nodes: [{ id: 'a', position: { x: 0, y: 0 }, data: { label } }], edges: [] });
  const nodes = lists('a').nodes;

  it.each<[string, NodeChange[], boolean, string | null]>([
    ['a removal', [{ type: 'remove', id: 'a' }], false, 'delete'],
    ['a drag frame', [move('a', 5, 0, true)], false, 'drag'],
    ['the release of a drag', [move('a', 5, 0, false)], true, 'drag, sealed'],
    ['a release where the press was, no drag open', [move('a', 0, 0, false)], false, null],
    ['a release elsewhere, no drag open', [move('a', 5, 0, false)], false, 'drag, sealed'],
    ['an arrow-key move', [move('a', 5, 0)], false, 'own step'],
    ['a selection', [{ type: 'select', id: 'a', selected: true }], false, null],
    ['a measurement', [{ type: 'dimensions', id: 'a', dimensions: { width: 1, height: 1 } }], false, null],
  ])('a node change set: %s', (_name, changes, dragOpen, expected) => {
    const history = new EditHistory(() => 0);
    if (dragOpen) history.record(lists('a'), { key: 'drag' });
    const step = history.nodeStep(changes, nodes);
    const described =
      step === null
        ? null
        : step.key === undefined
          ? 'own step'
          : `${step.key.replace(/:\d+$/, '')}${step.seal ? ', sealed' : ''}`;
    expect(described).toBe(expected);
  });

  it('connections and nodes removed in one task are one step; the next task starts another', async () => {
    const history = new EditHistory(() => 0);
    const first = history.edgeStep([{ type: 'remove', id: 'e' }]);
    expect(history.nodeStep([{ type: 'remove', id: 'a' }], nodes)).toEqual(first);
    await Promise.resolve();
    expect(history.nodeStep([{ type: 'remove', id: 'a' }], nodes)).not.toEqual(first);
    expect(history.edgeStep([{ type: 'select', id: 'e', selected: true }])).toBeNull();
  });

  /** Typing in one field: each call records the change from the label typed before. */
  function typing() {
    let now = 0;
    let label = '';
    const history = new EditHistory(() => now);
    const type = (next: string, after = 0) => {
      now += after;
      history.record(lists(label), history.nodeEditStep('a', { label: next }, undefined, false));
      label = next;
    };
    const undoAll = () => {
      const seen: string[] = [];
      for (let back = history.undo(lists(label)); back; back = history.undo(back))
        seen.push(back.nodes[0]!.data!.label!);
      return seen;
    };
    return { history, type, undoAll };
  }

  it('typing joins one step while the pauses are no longer than the limit', () => {
    const { type, undoAll } = typing();
    type('a');
    type('ab', TYPING_PAUSE_MS);
    type('abc', TYPING_PAUSE_MS + 1);
    expect(undoAll()).toEqual(['ab', '']);
  });

  it('typing never joins a written state, and a sealed step is not joined either', () => {
    const { history, type, undoAll } = typing();
    type('a');
    history.markWritten(history.presentId);
    type('ab');
    history.seal();
    type('abc');
    expect(undoAll()).toEqual(['ab', 'a', '']);
  });

  it('the name typed into a node grown by key joins the growth; anything in between ends that', () => {
    const history = new EditHistory(() => 0);
    history.record(lists('before'), { seal: true });
    history.startNaming('a');
    expect(history.nodeEditStep('a', { label: 'x' }, undefined, true)).toEqual({ key: 'grown:a', seal: true });

    history.record(lists('x'), { seal: true });
    history.startNaming('a');
    history.record(lists('moved'), {});
    expect(history.nodeEditStep('a', { label: 'y' }, undefined, true)).toEqual({ seal: true });
  });

  it('a shape switch and a finished canvas edit are steps of their own; reset empties the history', () => {
    const history = new EditHistory(() => 0);
    expect(history.nodeEditStep('a', { label: 'x' }, 'condition', false)).toEqual({ seal: true });
    expect(history.edgeEditStep('e', { label: 'x' }, true)).toEqual({ seal: true });
    history.record(lists('a'), {});
    history.reset();
    expect([history.canUndo, history.canRedo, history.presentId]).toEqual([false, false, 0]);
  });
});
