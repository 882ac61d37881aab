// The editor state's undo history, edits since the last save, the unsaved-work questions, the recovery
// copy and the start-up flow, driven with a fake clock, host and session.
import { describe, expect, it } from 'vitest';
import { documentText } from '../model/documentText';
import type { NodeChange } from '../model/records';
import { RECOVERY_DELAY_MS, EditorStore } from './store';
import { FakeClock, FakeHost, FakeSession, MemorySettings, settle } from './testDoubles';

const START = new Date(2025, 2, 14, 9, 30, 5);

function setup() {
  const clock = new FakeClock(START);
  const host = new FakeHost();
  const session = new FakeSession();
  const titles: string[] = [];
  const alerts: string[] = [];
  const store = new EditorStore({
    host,
    session,
    clock,
    alert: (t) => alerts.push(t),
    log: () => undefined,
    setTitle: (t) => titles.push(t),
    settings: new MemorySettings(),
  });
  store.start();
  const s = () => store.getSnapshot();
  const text = () => documentText(s().nodes, s().edges);
  // The canvas measures the sample once drawn: no step, no edit.
  store.applyNodeChangeSet(
    ['1', '2', '3', '4'].map((id) => ({ type: 'dimensions' as const, id, dimensions: { width: 150, height: 48 } })),
  );
  return { store, clock, host, session, titles, alerts, s, text };
}

type Setup = ReturnType<typeof setup>;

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
    const t = setup();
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
    const { store, clock, s } = setup();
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
    const { store, s } = setup();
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
    const { store, s } = setup();
    store.selectAll();
    store.selectItem({ type: 'node', id: '2' });
    expect(s()).toMatchObject({ canUndo: false, hasEdits: false });
  });

  it('a press released without a move is no step', () => {
    const { store, s } = setup();
    store.applyNodeChangeSet([move('2', 100, 150, false)]);
    expect(s().canUndo).toBe(false);
  });

  it('keeps 200 steps', () => {
    const { store } = setup();
    for (let i = 0; i < 205; i++) store.applyNodeChangeSet([move('2', 100 + i, 150)]);
    let undone = 0;
    while (store.undo()) undone++;
    expect(undone).toBe(200);
  });
});

describe('edits since the last save', () => {
  it('Save marks the present state saved without emptying the history; undo and redo move the "*"', async () => {
    const { store, host, s, titles } = setup();
    expect(titles).toEqual(['未命名 - Plotmarch']);
    store.addNode('start');
    expect(titles.at(-1)).toBe('*未命名 - Plotmarch');
    host.saveDialogAnswers.push('/d/a.pmarch');
    await store.saveDocument();
    expect(titles.at(-1)).toBe('a.pmarch - Plotmarch');
    expect(s()).toMatchObject({ hasEdits: false, canUndo: true });
    store.undo();
    expect(titles.at(-1)).toBe('*a.pmarch - Plotmarch');
    store.redo();
    expect(titles.at(-1)).toBe('a.pmarch - Plotmarch');
  });

  it('a selection made while a save runs does not keep the "*"', async () => {
    const { store, host, s } = setup();
    store.addNode('start');
    host.saveDialogAnswers.push('/d/a.pmarch');
    host.holdWrites = true;
    const saving = store.saveDocument();
    await settle();
    store.applyNodeChangeSet([{ type: 'select', id: '1', selected: true }]);
    host.releaseWrites();
    await saving;
    expect(s()).toMatchObject({ hasEdits: false, unsaved: true });
  });

  it('Open starts an empty history', async () => {
    const { store, host, s } = setup();
    store.addNode('start');
    host.saveDialogAnswers.push('/d/a.pmarch');
    await store.saveDocument();
    host.openDialogAnswers.push('/d/a.pmarch');
    await store.openDocument();
    expect(s()).toMatchObject({ canUndo: false, canRedo: false, hasEdits: false });
  });
});

describe('questions about unsaved edits', () => {
  it('without edits the close goes ahead and nothing is asked', () => {
    const { store, session } = setup();
    let prevented = false;
    store.closeRequested({ preventDefault: () => (prevented = true) });
    expect(prevented).toBe(false);
    expect(session.calls).toEqual([]);
  });

  it.each<[string, number | null, string[]]>([
    [
      'Save writes, then closes',
      0,
      ['question_dialog', 'save_file_dialog', 'save_flowchart', 'discard_recovery', 'close_window'],
    ],
    ["Don't Save drops the copy and closes", 1, ['question_dialog', 'discard_recovery', 'close_window']],
    ['Cancel keeps the window', 2, ['question_dialog']],
    ['no choice keeps the window', null, ['question_dialog']],
  ])('close with edits: %s', async (_name, answer, names) => {
    const { store, host, session, clock } = setup();
    store.addNode('end');
    clock.advance(RECOVERY_DELAY_MS);
    await settle();
    session.calls.length = 0;
    session.answers.push(answer);
    host.saveDialogAnswers.push('/d/closing.pmarch');
    let prevented = false;
    store.closeRequested({ preventDefault: () => (prevented = true) });
    expect(prevented).toBe(true);
    await settle();
    await settle();
    const all = [...session.calls, ...host.calls].map((c) => c.name);
    expect(names.every((n) => all.includes(n))).toBe(true);
    expect(all).toHaveLength(names.length);
    expect(session.calls[0].args).toEqual([
      'Save changes to “未命名” before closing?',
      '',
      ['Save', "Don't Save", 'Cancel'],
    ]);
    expect(session.closed).toBe(answer === 0 || answer === 1);
  });

  it('a Save that is cancelled in its dialog does not close', async () => {
    const { store, host, session } = setup();
    store.addNode('end');
    session.answers.push(0);
    host.saveDialogAnswers.push(null);
    store.closeRequested({ preventDefault: () => undefined });
    await settle();
    expect(session.closed).toBe(false);
  });

  it.each<[string, number | null, boolean]>([
    ['Save', 0, true],
    ["Don't Save", 1, true],
    ['Cancel', 2, false],
    ['no choice', null, false],
  ])('Open over edits asks first (%s)', async (_name, answer, opens) => {
    const { store, host, session, s } = setup();
    store.setSettings({ language: 'zh' });
    host.saveDialogAnswers.push('/d/x.pmarch');
    await store.saveDocument();
    store.addNode('end');
    session.answers.push(answer);
    host.files.set('/d/y.pmarch', '{"nodes":[],"edges":[]}');
    host.openDialogAnswers.push('/d/y.pmarch');
    await store.openDocument();
    expect(session.calls[0].args).toEqual([
      '打开其他文档前是否保存对“x.pmarch”的更改？',
      '',
      ['保存', '不保存', '取消'],
    ]);
    expect(host.names().includes('open_file_dialog')).toBe(opens);
    expect(s().currentPath).toBe(opens ? '/d/y.pmarch' : '/d/x.pmarch');
    expect(host.names().filter((n) => n === 'save_flowchart')).toHaveLength(answer === 0 ? 2 : 1);
  });

  it('New asks the same, then shows an empty untitled document and keeps the node clipboard', async () => {
    const { store, host, session, s, titles } = setup();
    host.saveDialogAnswers.push('/d/x.pmarch');
    await store.saveDocument();
    store.selectionChanged([{ id: '2' }], []);
    store.copyNode();
    store.addNode('end');
    session.answers.push(1);
    await store.newDocument();
    expect(session.names()).toContain('question_dialog');
    expect(s()).toMatchObject({
      nodes: [],
      edges: [],
      currentPath: null,
      hasEdits: false,
      canUndo: false,
      selection: null,
      nodeCounter: 1,
    });
    expect(titles.at(-1)).toBe('未命名 - Plotmarch');
    expect(store.pasteNode()).toBe(true);
    expect(s().nodes.map((n) => n.id)).toEqual(['node-1']);
  });
});

describe('the recovery copy', () => {
  it('is written within the delay after an edit, with the path, and removed when the document is clean again', async () => {
    const { store, host, session, clock, text } = setup();
    host.saveDialogAnswers.push('/d/r.pmarch');
    await store.saveDocument();
    store.addNode('end');
    clock.advance(RECOVERY_DELAY_MS - 1);
    expect(session.names()).toEqual([]);
    store.addNode('start');
    clock.advance(1);
    await settle();
    expect(session.calls).toEqual([{ name: 'write_recovery', args: [text(), '/d/r.pmarch'] }]);
    store.undo();
    store.undo();
    await settle();
    expect(session.names()).toEqual(['write_recovery', 'discard_recovery']);
    clock.advance(RECOVERY_DELAY_MS);
    await settle();
    expect(session.names()).toHaveLength(2);
  });

  it('waits for a drag under way to end, then is written at once with the dropped position', async () => {
    const { store, session, clock, text } = setup();
    for (let x = 110; x <= 400; x += 10) {
      store.applyNodeChangeSet([move('2', x, 150, true)]);
      clock.advance(200);
    }
    await settle();
    expect(session.names()).toEqual([]);
    store.applyNodeChangeSet([move('2', 400, 150, false)]);
    await settle();
    expect(session.calls).toEqual([{ name: 'write_recovery', args: [text(), null] }]);
    expect(text()).toContain('"x": 400');
  });

  it('is removed after a successful save', async () => {
    const { store, host, session, clock } = setup();
    store.addNode('end');
    clock.advance(RECOVERY_DELAY_MS);
    host.saveDialogAnswers.push('/d/r.pmarch');
    await store.saveDocument();
    await settle();
    expect(session.names()).toEqual(['write_recovery', 'discard_recovery']);
  });
});

describe('start-up', () => {
  const copyOf = (text: string, path: string | null) => ({
    data: text,
    path,
    time: new Date(2025, 2, 14, 8, 5).getTime(),
  });

  it('tells about a crash, offers the copy and restores it with its path, as holding edits; the start-up file waits', async () => {
    const { store, session, alerts, titles, s, host } = setup();
    const doc = '{"nodes":[{"id":"r","position":{"x":1,"y":2}}],"edges":[]}';
    session.startup = { file: '/d/started.pmarch', crashed: true };
    session.recovery = copyOf(doc, '/d/kept.pmarch');
    session.answers.push(0);
    await store.startUp();
    expect(alerts).toEqual(['The editor stopped unexpectedly and was restarted.']);
    expect(session.calls.find((c) => c.name === 'question_dialog')!.args).toEqual([
      'Restore the unsaved changes to “kept.pmarch” from 08:05?',
      '',
      ['Restore', 'Discard'],
    ]);
    expect(s()).toMatchObject({ currentPath: '/d/kept.pmarch', hasEdits: true, canUndo: false });
    expect(s().nodes.map((n) => n.id)).toEqual(['r']);
    expect(titles.at(-1)).toBe('*kept.pmarch - Plotmarch');
    expect(host.names()).not.toContain('load_flowchart');
  });

  it('Discard removes the copy; then the start-up file opens as Open does', async () => {
    const { store, session, host, s, titles } = setup();
    session.startup = { file: '/d/started.pmarch', crashed: false };
    session.recovery = copyOf('{"nodes":[],"edges":[]}', null);
    session.answers.push(1);
    host.files.set('/d/started.pmarch', '{"nodes":[{"id":"f","position":{"x":0,"y":0}}],"edges":[]}');
    await store.startUp();
    await settle();
    expect(session.names()).toEqual(['startup_state', 'take_recovery', 'question_dialog', 'discard_recovery']);
    expect(s()).toMatchObject({ currentPath: '/d/started.pmarch', hasEdits: false });
    expect(titles.at(-1)).toBe('started.pmarch - Plotmarch');
  });

  it('a refused start-up file alerts and leaves the sample', async () => {
    const { store, session, host, alerts, text } = setup();
    const sample = text();
    session.startup = { file: '/d/bad.pmarch', crashed: false };
    host.files.set('/d/bad.pmarch', '{"nodes":[{"id":"a"}],"edges":[]}');
    await store.startUp();
    expect(alerts).toHaveLength(1);
    expect(alerts[0]).toMatch(/^Failed to open the file/);
    expect(text()).toBe(sample);
  });

  it.each<[string, string | null, Date, string]>([
    ['a titled copy of today', '/d/kept.pmarch', new Date(2025, 2, 14, 8, 5), 'to “kept.pmarch” from 08:05'],
    ['an untitled copy of an earlier day', null, new Date(2025, 2, 13, 23, 59), 'to “untitled” from 2025-03-13 23:59'],
  ])('the question names %s', async (_name, path, when, words) => {
    const { store, session } = setup();
    session.recovery = { data: '{"nodes":[],"edges":[]}', path, time: when.getTime() };
    session.answers.push(null);
    await store.startUp();
    expect(session.calls.find((c) => c.name === 'question_dialog')!.args[0]).toBe(
      `Restore the unsaved changes ${words}?`,
    );
  });

  it.each<[string, 'recorded' | 'none', boolean, boolean]>([
    ['a file unchanged since the copy is saved without asking', 'recorded', false, false],
    ['a file changed since the copy asks before it is written over', 'recorded', true, true],
    ['a copy that did not record the file asks', 'none', false, true],
  ])('restore: %s', async (_name, recorded, changed, asks) => {
    const { store, session, host } = setup();
    host.files.set('/d/kept.pmarch', '{"nodes":[],"edges":[]}');
    const fingerprint = recorded === 'recorded' ? host.fingerprint('/d/kept.pmarch') : null;
    session.recovery = { ...copyOf('{"nodes":[],"edges":[]}', '/d/kept.pmarch'), fingerprint };
    session.answers.push(0);
    await store.startUp();
    if (changed) host.changeOnDisk('/d/kept.pmarch', '{"nodes":[],"edges":[],"theirs":1}');
    const before = host.files.get('/d/kept.pmarch');
    session.answers.push(2); // Cancel, if asked
    await store.saveDocument();
    expect(session.names().filter((n) => n === 'question_dialog')).toHaveLength(asks ? 2 : 1);
    expect(host.files.get('/d/kept.pmarch') === before).toBe(asks);
  });

  it('tells of copies set aside as too large', async () => {
    const { store, session, s } = setup();
    session.recovery = { data: '', path: null, time: Number.NaN, setAside: ['/r/window-9-1.json.too-large'] };
    await store.startUp();
    expect(session.names()).not.toContain('question_dialog');
    expect(s().statusMessage).toBe('A recovery copy too large to open was set aside: /r/window-9-1.json.too-large');
  });
});

describe('a recovery copy that cannot be written', () => {
  it('shows a lasting status with the reason until a copy is written again', async () => {
    const { store, session, clock, s } = setup();
    session.recoveryFailures.push('Failed to write the recovery copy: No space left on device (os error 28)');
    store.addNode('end');
    clock.advance(RECOVERY_DELAY_MS);
    await settle();
    expect(s().recoveryProblem).toBe('No space left on device (os error 28)');
    store.addNode('end');
    clock.advance(RECOVERY_DELAY_MS);
    await settle();
    expect(s().recoveryProblem).toBeNull();
    expect(session.recovery).not.toBeNull();
  });
});

describe('start-up, continued', () => {
  it('a host without these commands starts as before', async () => {
    const host = new FakeHost();
    const alerts: string[] = [];
    const store = new EditorStore({
      host,
      clock: new FakeClock(START),
      alert: (t) => alerts.push(t),
      setTitle: () => undefined,
    });
    await store.startUp();
    store.addNode('end');
    // No question to ask: Open goes on as it did before there was one.
    host.openDialogAnswers.push(null);
    await store.openDocument();
    expect(host.names()).toEqual(['open_file_dialog']);
    expect(alerts).toEqual([]);
  });
});
