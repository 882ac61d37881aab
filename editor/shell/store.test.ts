import { describe, expect, it } from 'vitest';
import { documentText } from '../model/documentText';
import { sampleEdges, sampleNodes } from '../model/sample';
import { EditorStore, RECOVERY_DELAY_MS } from './store';
import { FakeClock, FakeHost, MemorySettings, settle } from './testDoubles';

// 14 March 2025, 09:30:05 local time.
const START = new Date(2025, 2, 14, 9, 30, 5);

function setup() {
  const clock = new FakeClock(START);
  const host = new FakeHost();
  const titles: string[] = [];
  const alerts: string[] = [];
  const logs: [string, unknown][] = [];
  const settings = new MemorySettings();
  const store = new EditorStore({
    host,
    clock,
    alert: (t) => alerts.push(t),
    log: (prefix, error) => logs.push([prefix, error]),
    setTitle: (t) => titles.push(t),
    settings,
  });
  store.start();
  const s = () => store.getSnapshot();
  /** Marks the sample measured, as the canvas does after drawing it. */
  const measure = () =>
    store.applyNodeChangeSet(
      ['1', '2', '3', '4'].map((id) => ({ type: 'dimensions' as const, id, dimensions: { width: 150, height: 48 } })),
    );
  return { store, clock, host, titles, alerts, logs, settings, s, measure };
}

describe('EditorStore start-up', () => {
  it('keeps the start-up lists themselves through changes that do not touch them', () => {
    const { store, s } = setup();
    const { nodes, edges } = s();
    store.showStatus('Saved');
    store.setSidePanelOpen(false);
    expect(s().nodes).toBe(nodes);
    expect(s().edges).toBe(edges);
  });

  it('holds the sample, counter 5, no path, saved, and titles the window untitled', () => {
    const { store, s, titles } = setup();
    expect(documentText(s().nodes, s().edges)).toBe(documentText(sampleNodes(), sampleEdges()));
    expect(s()).toMatchObject({
      nodeCounter: 5,
      currentPath: null,
      unsaved: false,
      selection: null,
      clipboardNode: null,
    });
    expect(s()).toMatchObject({ sidePanelOpen: true, showWatermark: true, statusMessage: null });
    expect(store.viewHandle()).toBeNull();
    expect(titles).toEqual(['未命名 - Plotmarch']);
  });

  it('replaces the snapshot on every change and tells subscribers', () => {
    const { store, s } = setup();
    let calls = 0;
    const off = store.subscribe(() => calls++);
    const before = s();
    store.addNode('start');
    expect(s()).not.toBe(before);
    expect(calls).toBe(1);
    off();
    store.addNode('end');
    expect(calls).toBe(1);
  });
});

describe('the unsaved flag', () => {
  it.each<[string, (store: EditorStore) => void, boolean]>([
    [
      'measurements',
      (st) => st.applyNodeChangeSet([{ type: 'dimensions', id: '1', dimensions: { width: 1, height: 1 } }]),
      true,
    ],
    [
      'selection reported by the canvas',
      (st) => st.applyEdgeChangeSet([{ type: 'select', id: 'e1-2', selected: true }]),
      true,
    ],
    ['a new node', (st) => st.addNode('process'), true],
    ['a connection', (st) => st.connect({ source: '2', sourceHandle: null, target: '4', targetHandle: null }), true],
    [
      'a refused duplicate connection',
      (st) => st.connect({ source: '1', sourceHandle: null, target: '2', targetHandle: null }),
      false,
    ],
    ['a label notification for an unknown id', (st) => st.updateNode('zz', { label: 'x' }), true],
    ['selectionChanged alone', (st) => st.selectionChanged([{ id: '1' }], []), false],
    ['view settings', (st) => st.setSettings({ bgGap: 35 }), false],
    ['layout replacing the lists', (st) => st.replaceLists([...st.getSnapshot().nodes], st.getSnapshot().edges), true],
  ])('%s → unsaved %s', (_name, act, unsaved) => {
    const { store, s } = setup();
    act(store);
    expect(s().unsaved).toBe(unsaved);
  });
});

describe('saving', () => {
  it('asks with the time-stamped name; a cancel leaves everything as it was', async () => {
    const { store, host, titles, alerts, logs, s } = setup();
    host.saveDialogAnswers.push(null);
    await store.saveDocument();
    expect(host.calls).toEqual([{ name: 'save_file_dialog', args: ['flow_20250314_093005.pmarch'] }]);
    expect(titles).toEqual(['未命名 - Plotmarch']);
    expect([alerts, logs, s().statusMessage, s().currentPath]).toEqual([[], [], null, null]);
  });

  it('writes the lists, records the path, retitles and shows the status; the next save asks nothing', async () => {
    const { store, host, clock, titles, s, measure } = setup();
    measure();
    host.saveDialogAnswers.push('C:\\Users\\me\\a.pmarch');
    await store.saveDocument();
    expect(host.files.get('C:\\Users\\me\\a.pmarch')).toBe(documentText(s().nodes, s().edges));
    expect(s()).toMatchObject({
      currentPath: 'C:\\Users\\me\\a.pmarch',
      unsaved: false,
      statusMessage: 'Saved a.pmarch (09:30:05)',
    });
    expect(titles.at(-1)).toBe('a.pmarch - Plotmarch');

    clock.advance(2000);
    store.addNode('start');
    await store.saveDocument();
    expect(host.names()).toEqual(['save_file_dialog', 'save_flowchart', 'save_flowchart']);
    expect(s().statusMessage).toBe('Saved a.pmarch (09:30:07)');
    expect(s().unsaved).toBe(false);
  });

  it('composes the status in the current language, with both separators', async () => {
    const { store, host, s } = setup();
    store.setSettings({ language: 'zh' });
    host.saveDialogAnswers.push('/home/me/docs/b.pmarch');
    await store.saveDocument();
    expect(s().statusMessage).toBe('保存成功 b.pmarch (09:30:05)');
  });

  it('Save As always asks and later saves use the new path', async () => {
    const { store, host, titles } = setup();
    host.saveDialogAnswers.push('/d/one.pmarch', '/d/two.pmarch');
    await store.saveDocument();
    await store.saveDocumentAs();
    expect(host.names()).toEqual(['save_file_dialog', 'save_flowchart', 'save_file_dialog', 'save_flowchart']);
    expect(titles.slice(1)).toEqual(['one.pmarch - Plotmarch', 'two.pmarch - Plotmarch']);
    await store.saveDocument();
    expect(host.calls.at(-1)?.args[0]).toBe('/d/two.pmarch');
  });

  it.each([
    [
      'the save dialog fails',
      'saveDocument',
      'Save failed:',
      (h: FakeHost) => h.saveDialogAnswers.push(new Error('dialog broke')),
    ],
    [
      'the write fails',
      'saveDocument',
      'Save failed:',
      (h: FakeHost) => (h.saveDialogAnswers.push('/x/a.pmarch'), h.writeFailures.push('dialog broke')),
    ],
    [
      'Save As fails',
      'saveDocumentAs',
      'Save As failed:',
      (h: FakeHost) => (h.saveDialogAnswers.push('/x/a.pmarch'), h.writeFailures.push('dialog broke')),
    ],
  ] as const)('when %s: console line, alert, nothing changed', async (_name, command, prefix, script) => {
    const { store, host, alerts, logs, titles, s, measure } = setup();
    measure();
    script(host);
    await store[command]();
    expect(logs).toEqual([[prefix, 'dialog broke']]);
    // The prescribed first line, then the reason the host (or the dialog) gave.
    expect(alerts).toEqual(['Save failed\ndialog broke']);
    expect(s()).toMatchObject({ currentPath: null, unsaved: true, statusMessage: null });
    expect(titles).toHaveLength(1);
  });

  it('alerts in Chinese when the language is Chinese', async () => {
    const { store, host, alerts } = setup();
    store.setSettings({ language: 'zh' });
    host.saveDialogAnswers.push('/x/a.pmarch');
    host.writeFailures.push('Failed to save: Permission denied (os error 13)');
    await store.saveDocument();
    expect(alerts).toEqual(['保存失败\nFailed to save: Permission denied (os error 13)']);
  });

  it('writes the lists as they stood when the command started and keeps later edits unsaved', async () => {
    const { store, host, s, measure } = setup();
    measure();
    host.saveDialogAnswers.push('/x/a.pmarch');
    const text = documentText(s().nodes, s().edges);
    host.holdWrites = true;
    const saving = store.saveDocument();
    await settle();
    store.addNode('end');
    host.releaseWrites();
    await saving;
    expect(host.files.get('/x/a.pmarch')).toBe(text);
    expect(s().currentPath).toBe('/x/a.pmarch');
    expect(s().unsaved).toBe(true);
  });

  it('refuses to write a number JSON cannot hold instead of writing null', async () => {
    const { store, host, alerts, logs, s } = setup();
    store.applyNodeChangeSet([{ type: 'position', id: '1', position: { x: NaN, y: 0 } }]);
    host.saveDialogAnswers.push('/x/a.pmarch');
    await store.saveDocument();
    expect(host.files.size).toBe(0);
    expect(alerts).toEqual(['Save failed\ncannot write the number NaN']);
    expect(logs[0][0]).toBe('Save failed:');
    expect(s().currentPath).toBeNull();
  });
});

describe('opening', () => {
  const doc = (nodes: unknown[], edges?: unknown[]) => JSON.stringify(edges ? { nodes, edges } : { nodes });

  it('replaces the lists without making the document unsaved; counter and clipboard stay', async () => {
    const { store, host, titles, s } = setup();
    store.selectionChanged([{ id: '2' }], []);
    store.copyNode();
    host.files.set('/d/f.pmarch', doc([{ id: 'node-5', position: { x: 1, y: 2 }, selected: true, extra: 'kept' }], []));
    host.openDialogAnswers.push('/d/f.pmarch');
    await store.openDocument();
    expect(s().nodes).toEqual([{ id: 'node-5', position: { x: 1, y: 2 }, selected: true, extra: 'kept' }]);
    expect(s()).toMatchObject({ edges: [], currentPath: '/d/f.pmarch', unsaved: false, nodeCounter: 5 });
    expect(s().selection).toEqual({ type: 'node', id: 'node-5' });
    expect(s().clipboardNode?.id).toBe('2');
    expect(titles.at(-1)).toBe('f.pmarch - Plotmarch');
    // The first Start after opening a file that holds node-5 is not node-5.
    store.addNode('start');
    expect(s().nodes.map((n) => n.id)).toEqual(['node-5', 'node-6']);
    store.pasteNode();
    expect(s().nodes.at(-1)?.id).toBe('node-7');
  });

  it.each([
    ['no edges member', doc([{ id: 'a', position: { x: 0, y: 0 } }]), 1, 0],
    ['no nodes member', JSON.stringify({ edges: [] }), 0, 0],
  ])(
    'reads a list missing from the file (%s) as empty: no old connection stays behind',
    async (_name, text, nodeCount, edgeCount) => {
      const { store, host, s } = setup();
      host.files.set('/d/f.pmarch', text);
      host.openDialogAnswers.push('/d/f.pmarch');
      await store.openDocument();
      expect([s().nodes.length, s().edges.length]).toEqual([nodeCount, edgeCount]);
      await store.saveDocument();
      expect(host.files.get('/d/f.pmarch')).toBe(documentText(s().nodes, []));
    },
  );

  it('refuses a file whose top level is no document and keeps writing to the old file', async () => {
    for (const text of ['[1, 2]', '[]', '{}', '42']) {
      const { store, host, titles, alerts, s, measure } = setup();
      measure();
      const { nodes, edges } = s();
      host.files.set('C:\\d\\list.pmarch', text);
      host.openDialogAnswers.push('C:\\d\\list.pmarch');
      await store.openDocument();
      expect(alerts[0]).toMatch(/^Failed to open the file\n/);
      expect(s().nodes).toBe(nodes);
      expect(s().edges).toBe(edges);
      expect(s()).toMatchObject({ currentPath: null, unsaved: true });
      expect(titles).toEqual(['未命名 - Plotmarch']);
      host.saveDialogAnswers.push('/d/own.pmarch');
      await store.saveDocument();
      expect(host.files.get('C:\\d\\list.pmarch')).toBe(text);
    }
  });

  it('does nothing on cancel', async () => {
    const { store, host, alerts, logs, s } = setup();
    host.openDialogAnswers.push(null);
    const before = s();
    await store.openDocument();
    expect(s()).toBe(before);
    expect([alerts, logs, host.names()]).toEqual([[], [], ['open_file_dialog']]);
  });

  it.each([
    [
      'a read failure',
      () => '',
      'Failed to open the file\nFailed to load: No such file or directory (os error 2)',
      '打开文件失败\nFailed to load: No such file or directory (os error 2)',
    ],
    ['text that is not JSON', () => '{nope', 'Failed to open the file\nthe file is not valid JSON', '不是有效的 JSON'],
    [
      'a node without position',
      () => doc([{ id: 'a', position: { x: 0, y: 0 } }, { id: 'b', position: { x: 0, y: 0 } }, { id: 'c' }]),
      'Failed to open the file\nnode 3 has no position with numeric x and y',
      '第 3 个节点',
    ],
    [
      'repeated connection ids',
      () => doc([], [{ id: 'e' }, { id: 'e' }]),
      'Failed to open the file\nconnection 2 repeats the id "e"',
      '第 2 条连线',
    ],
    [
      'a connection to no node',
      () => doc([{ id: 'a', position: { x: 0, y: 0 } }], [{ id: 'e', source: 'a', target: 'b' }]),
      'Failed to open the file\nconnection 1 names the target "b", which is no node',
      '第 1 条连线的终点 "b" 不是任何节点',
    ],
    [
      'a connection without source',
      () => doc([], [{ id: 'e', target: 'b' }]),
      'Failed to open the file\nconnection 1 has no text source',
      '第 1 条连线没有文本起点',
    ],
  ])('refuses %s: console line, alert naming the problem, nothing changed', async (name, text, english, chinese) => {
    for (const language of ['en', 'zh'] as const) {
      const { store, host, alerts, logs, titles, s, measure } = setup();
      store.setSettings({ language });
      measure();
      const before = { nodes: s().nodes, edges: s().edges };
      if (name !== 'a read failure') host.files.set('/d/bad.pmarch', text());
      host.openDialogAnswers.push('/d/bad.pmarch');
      await store.openDocument();
      expect(logs).toHaveLength(1);
      expect(logs[0][0]).toBe('Open failed:');
      expect(alerts).toHaveLength(1);
      if (language === 'en') expect(alerts[0]).toBe(english);
      else expect(alerts[0]).toContain(chinese);
      expect(s()).toMatchObject({ ...before, currentPath: null, unsaved: true });
      expect(titles).toHaveLength(1);
    }
  });
});

describe('a drawing failure', () => {
  it('goes back to the document last drawn, its path and flag included, and says why', async () => {
    const { store, host, titles, s, measure } = setup();
    measure();
    store.markDrawn();
    const before = s();
    host.files.set('/d/odd.pmarch', JSON.stringify({ nodes: [{ id: 'x', position: { x: 0, y: 0 } }], edges: [] }));
    host.openDialogAnswers.push('/d/odd.pmarch');
    await store.openDocument();
    expect(store.drawingFailed(new Error('cannot draw x'))).toBe('Failed to open the file\ncannot draw x');
    expect(s()).toMatchObject({ nodes: before.nodes, edges: before.edges, currentPath: null, unsaved: true });
    expect(titles.at(-1)).toBe('未命名 - Plotmarch');
  });

  it('leaves the lists alone when they are the ones last drawn', () => {
    const { store, s } = setup();
    store.markDrawn();
    const before = s();
    expect(store.drawingFailed(new Error('x'))).toBeNull();
    expect(s()).toBe(before);
  });
});

describe('the periodic save', () => {
  async function titled() {
    const t = setup();
    t.host.saveDialogAnswers.push('/d/a.pmarch');
    await t.store.saveDocument();
    t.host.calls = [];
    return t;
  }

  it('writes 60 s after the last change, postponed by every edit, and says when it wrote', async () => {
    const { store, host, clock, s } = await titled();
    store.showStatus(null);
    clock.advance(30_000);
    store.addNode('process');
    clock.advance(59_000);
    store.addNode('process');
    clock.advance(59_999);
    await settle();
    expect(host.names()).toEqual([]);
    clock.advance(1);
    await settle();
    expect(host.names()).toEqual(['save_flowchart']);
    expect(host.files.get('/d/a.pmarch')).toBe(documentText(s().nodes, s().edges));
    expect(s().unsaved).toBe(false);
    expect(s().statusMessage).toBe('Saved automatically at 09:32');
    clock.advance(600_000);
    await settle();
    expect(host.names()).toEqual(['save_flowchart']);
  });

  it('drag frames only postpone the write: no timer is set again or cleared per frame', async () => {
    const { store, host, clock } = await titled();
    const timerCalls: string[] = [];
    const setInterval = clock.setInterval.bind(clock);
    const clearInterval = clock.clearInterval.bind(clock);
    clock.setInterval = (fn, ms) => (timerCalls.push(`set ${ms}`), setInterval(fn, ms));
    clock.clearInterval = (handle) => (timerCalls.push('clear'), clearInterval(handle));
    for (let i = 1; i <= 30; i++) {
      clock.advance(16);
      store.applyNodeChangeSet([{ type: 'position', id: '1', position: { x: 250 + i, y: 5 }, dragging: true }]);
    }
    store.applyNodeChangeSet([{ type: 'position', id: '1', position: { x: 280, y: 5 }, dragging: false }]);
    // The one timer a drag sets is the recovery copy's, once.
    expect(timerCalls).toEqual([`set ${RECOVERY_DELAY_MS}`]);
    // The write still comes a full period after the release.
    clock.advance(60_000 - 1);
    await settle();
    expect(host.names()).toEqual([]);
    clock.advance(1);
    await settle();
    expect(host.names()).toEqual(['save_flowchart']);
  });

  it('does nothing without a path or without changes', async () => {
    const untitled = setup();
    untitled.measure();
    untitled.clock.advance(180_000);
    await settle();
    expect(untitled.host.calls).toEqual([]);
    const { host, clock } = await titled();
    clock.advance(180_000);
    await settle();
    expect(host.calls).toEqual([]);
  });

  it('logs a failure silently, keeps the flag and tries again a period later', async () => {
    const { store, host, clock, alerts, logs, s } = await titled();
    store.addNode('start');
    host.writeFailures.push('Failed to save: No space left on device (os error 28)');
    clock.advance(60_000);
    await settle();
    expect(logs).toEqual([['Auto-save failed:', 'Failed to save: No space left on device (os error 28)']]);
    expect(alerts).toEqual([]);
    expect(s().statusMessage).toBe('Autosave failed');
    expect(s().unsaved).toBe(true);
    clock.advance(60_000);
    await settle();
    expect(host.names()).toEqual(['save_flowchart', 'save_flowchart']);
    expect(s().unsaved).toBe(false);
  });

  it('after opening a file, measurements make it unsaved and it is written a period later', async () => {
    const { store, host, clock } = setup();
    host.files.set('/d/m.pmarch', JSON.stringify({ nodes: [{ id: 'a', position: { x: 0, y: 0 } }], edges: [] }));
    host.openDialogAnswers.push('/d/m.pmarch');
    await store.openDocument();
    clock.advance(120_000);
    await settle();
    expect(host.names()).toEqual(['open_file_dialog', 'present_open_document', 'load_flowchart']);
    store.applyNodeChangeSet([{ type: 'dimensions', id: 'a', dimensions: { width: 150, height: 48 } }]);
    clock.advance(60_000);
    await settle();
    expect(host.files.get('/d/m.pmarch')).toContain('"measured"');
  });
});

describe('writes that finish after the document moved on', () => {
  async function titledAndEdited() {
    const t = setup();
    t.host.saveDialogAnswers.push('/d/a.pmarch');
    await t.store.saveDocument();
    t.store.addNode('start');
    t.host.holdWrites = true;
    t.clock.advance(60_000);
    await settle();
    return t;
  }

  it('a periodic write of the old document does not retitle or mark saved a file opened meanwhile', async () => {
    const { store, host, titles, s } = await titledAndEdited();
    host.files.set('/d/b.pmarch', '{"nodes":[],"edges":[]}');
    host.openDialogAnswers.push('/d/b.pmarch');
    await store.openDocument();
    store.addNode('end');
    host.releaseWrites();
    await settle();
    expect(s()).toMatchObject({ currentPath: '/d/b.pmarch', unsaved: true, hasEdits: true });
    // The node added to the opened document is still an edit: the "*" stays.
    expect(titles.at(-1)).toBe('*b.pmarch - Plotmarch');
  });

  it('a periodic write does not take the path back from a Save As that finished first', async () => {
    const { store, host, titles, s } = await titledAndEdited();
    host.saveDialogAnswers.push('/d/c.pmarch');
    const saveAs = store.saveDocumentAs();
    await settle();
    host.releaseWrite(1);
    await saveAs;
    host.releaseWrite(0);
    await settle();
    expect(s()).toMatchObject({ currentPath: '/d/c.pmarch', unsaved: false });
    expect(titles.at(-1)).toBe('c.pmarch - Plotmarch');
  });

  it('an explicit save that finishes after an Open reports the write but leaves the opened document alone', async () => {
    const { store, host, s } = setup();
    host.saveDialogAnswers.push('/d/a.pmarch');
    host.holdWrites = true;
    const saving = store.saveDocument();
    await settle();
    host.files.set('/d/b.pmarch', '{"nodes":[],"edges":[]}');
    host.openDialogAnswers.push('/d/b.pmarch');
    await store.openDocument();
    host.releaseWrites();
    await saving;
    expect(s()).toMatchObject({
      currentPath: '/d/b.pmarch',
      unsaved: false,
      statusMessage: 'Saved a.pmarch (09:30:05)',
    });
  });
});

describe('copy, paste and settings through the store', () => {
  it('copies only a single selected node and pastes only with a clipboard', () => {
    const { store, s } = setup();
    expect(store.pasteNode()).toBe(false);
    store.selectionChanged([{ id: '1' }, { id: '2' }], []);
    expect(store.copyNode()).toBe(false);
    store.selectionChanged([{ id: '4' }], []);
    expect(store.copyNode()).toBe(true);
    expect(store.pasteNode()).toBe(true);
    expect(s().nodes.at(-1)).toMatchObject({
      id: 'node-5',
      type: 'output',
      selected: false,
      // Where it was copied, 20 px on: the original still stands there.
      position: { x: 270, y: 320 },
    });
    expect(s().nodeCounter).toBe(6);
  });

  it('a group copy is pasted until a single node is copied; Duplicate leaves the clipboard alone', () => {
    const { store, s } = setup();
    const select = (ids: string[]) =>
      store.applyNodeChangeSet(
        s().nodes.map((n) => ({ type: 'select' as const, id: n.id, selected: ids.includes(n.id) })),
      );
    select(['1', '3']);
    expect(store.copySelection()).toBe(true);
    expect(s().clipboardGroup?.edges.map((e) => e.id)).toEqual(['e1-3']);
    expect(store.pasteClipboard()).toBe(true);
    expect(
      s()
        .nodes.slice(4)
        .map((n) => [n.id, n.selected]),
    ).toEqual([
      ['node-5', true],
      ['node-6', true],
    ]);
    expect(s().edges.at(-1)).toMatchObject({ id: 'qz-edge__node-5-node-6', source: 'node-5', target: 'node-6' });
    expect(s().selection).toBeNull();

    select(['4']);
    store.selectionChanged([{ id: '4' }], []);
    const group = s().clipboardGroup;
    expect(store.duplicateSelection()).toBe(true);
    expect(s().nodes.at(-1)).toMatchObject({ id: 'node-7', type: 'output', position: { x: 290, y: 340 } });
    expect(s().clipboardGroup).toBe(group);
    expect(s().clipboardNode).toBeNull();

    expect(store.copySelection()).toBe(true);
    expect(s().clipboardGroup).toBeNull();
    expect(store.pasteClipboard()).toBe(true);
    expect(s().nodes.at(-1)).toMatchObject({ id: 'node-8', type: 'output', selected: false });
  });

  it('cuts only what it could copy; Select All and Delete work on every record', () => {
    const { store, s } = setup();
    store.applyEdgeChangeSet([{ type: 'select', id: 'e1-2', selected: true }]);
    store.selectionChanged([], [{ id: 'e1-2' }]);
    const before = s().edges;
    expect(store.canCopy()).toBe(false);
    expect(store.cutSelection()).toBe(false);
    expect(s().edges).toBe(before);
    store.selectAll();
    expect([...s().nodes, ...s().edges].every((r) => r.selected === true)).toBe(true);
    expect(store.cutSelection()).toBe(true);
    expect([s().nodes, s().edges]).toEqual([[], []]);
    expect(s().clipboardGroup?.nodes).toHaveLength(4);
    expect(s().clipboardGroup?.edges).toHaveLength(3);
    expect(store.canDelete()).toBe(false);
  });

  it('centres a node on a canvas point, on the grid, and selects it alone', () => {
    const { store, s } = setup();
    store.selectionChanged([{ id: '1' }], []);
    store.applyNodeChangeSet([{ type: 'select', id: '1', selected: true }]);
    // 150 × 48 centred on (109.9, -31): the corner (34.9, -55) snaps to (40, -60).
    store.addNodeAt('process', { x: 109.9, y: -31 });
    expect(s().nodes.at(-1)).toEqual({
      id: 'node-5',
      data: { label: 'Node 5', color: '', borderColor: '#334155', description: '' },
      position: { x: 40, y: -60 },
      selected: true,
    });
    expect(
      s()
        .nodes.filter((n) => n.selected)
        .map((n) => n.id),
    ).toEqual(['node-5']);
    expect(s().selection).toEqual({ type: 'node', id: 'node-5' });
    expect(s().nodeCounter).toBe(6);
  });

  it('writes each changed setting by itself and ignores invalid values', () => {
    const { store, settings, s } = setup();
    store.setSettings({ language: 'zh' });
    store.setSettings({ bgGap: 33, bgSize: 1 });
    expect(settings.log).toEqual(['write language=zh']);
    expect(s().settings).toMatchObject({ language: 'zh', bgGap: 20 });
    expect(store.uiText('layout')).toBe('布局');
  });
});

describe('routes of laid-out connections in the history', () => {
  it('a drag drops the routes of the moved node, and undo brings them back with the position', async () => {
    const { store } = setup();
    const points = [
      { x: 75, y: 48 },
      { x: 75, y: 150 },
    ];
    store.replaceLists(
      [
        { id: 'a', position: { x: 0, y: 0 }, data: { label: 'a' } },
        { id: 'b', position: { x: 0, y: 150 }, data: { label: 'b' } },
      ],
      [{ id: 'ab', source: 'a', target: 'b', data: { points } }],
    );
    store.applyNodeChangeSet([{ type: 'position', id: 'b', position: { x: 40, y: 150 } }]);
    await settle();
    expect(store.getSnapshot().edges[0]!.data).toEqual({});
    store.undo();
    expect(store.getSnapshot().edges[0]!.data).toEqual({ points });
    expect(store.getSnapshot().nodes[1]!.position).toEqual({ x: 0, y: 150 });
  });
});

describe('creating and connecting nodes through the store', () => {
  const textOf = (s: ReturnType<ReturnType<typeof setup>['s']>) => JSON.stringify([s.nodes, s.edges]);

  it('places each new node in a free spot near the view centre, snapped, selected alone', () => {
    const { store, s } = setup();
    store.addNode('process');
    store.addNode('process');
    store.addNode('decision');
    const added = s().nodes.slice(4);
    expect(added.map((n) => [n.id, n.type, n.data?.label])).toEqual([
      ['node-5', undefined, 'Node 5'],
      ['node-6', undefined, 'Node 6'],
      ['node-7', 'condition', 'Decision 7'],
    ]);
    expect(added[2]!.data).toMatchObject({ condition: '', yesLabel: 'Yes', noLabel: 'No' });
    // Without a canvas the view centre is (400, 300): the spots lie on the diagonal from the box centred
    // there, in 20 px steps, and no two nodes overlap (sizes before measuring: 150 × 48, 140 × 80).
    const boxes = s().nodes.map((n) => ({
      ...n.position,
      ...(n.type === 'condition' ? { width: 140, height: 80 } : { width: 150, height: 48 }),
    }));
    for (const [i, box] of boxes.slice(4).entries()) {
      const centred = i === 2 ? { x: 340, y: 260 } : { x: 320, y: 280 };
      expect(box.x - centred.x).toBe(box.y - centred.y);
      expect(box.x % 20).toBe(0);
      for (const other of boxes.filter((o) => o !== box)) {
        const apart =
          box.x >= other.x + other.width ||
          other.x >= box.x + box.width ||
          box.y >= other.y + other.height ||
          other.y >= box.y + box.height;
        expect(apart).toBe(true);
      }
    }
    expect(
      s()
        .nodes.filter((n) => n.selected)
        .map((n) => n.id),
    ).toEqual(['node-7']);
    expect(s().selection).toEqual({ type: 'node', id: 'node-7' });
  });

  it.each([
    ['left point: yes', 'left-out', 'Yes'],
    ['right point: no', 'right-out', 'No'],
    ['bottom point: none', null, undefined],
  ])('labels a connection from a decision by its point (%s), in one step', (_, sourceHandle, label) => {
    const { store, s } = setup();
    const before = textOf(s());
    store.connect({ source: '3', sourceHandle, target: '2', targetHandle: null });
    expect(s().edges.at(-1)?.label).toBe(label);
    expect(store.undo()).toBe(true);
    expect(textOf(s())).toBe(before);
  });

  it('drops a connection on the empty canvas into a new node centred there, connected and labelled, one step', () => {
    const { store, s } = setup();
    const before = textOf(s());
    store.addConnectedNode('process', { x: 600, y: 400 }, { nodeId: '3', handleId: 'left-out', role: 'source' });
    const node = s().nodes.at(-1)!;
    expect(node).toMatchObject({ id: 'node-5', position: { x: 520, y: 380 }, selected: true });
    expect(s().edges.at(-1)).toMatchObject({ source: '3', sourceHandle: 'left-out', target: 'node-5', label: 'Yes' });
    expect(s().edges.at(-1)).not.toHaveProperty('targetHandle');
    store.undo();
    expect(textOf(s())).toBe(before);
  });

  it('connects a connection drawn backwards, from a point in, to the point out of the new node', () => {
    const { store, s } = setup();
    store.addConnectedNode('data', { x: 0, y: 0 }, { nodeId: '2', handleId: null, role: 'target' });
    expect(s().edges.at(-1)).toMatchObject({ source: 'node-5', target: '2' });
    expect(s().nodes.at(-1)?.type).toBe('data');
  });

  it('adds nothing when the chosen kind cannot take the connection (a Start takes nothing in)', () => {
    const { store, s } = setup();
    const before = s();
    store.addConnectedNode('start', { x: 0, y: 0 }, { nodeId: '2', handleId: null, role: 'source' });
    expect(s()).toBe(before);
  });
});

describe('editing several records at once', () => {
  it('applies one change to several nodes and several connections, each as one step', () => {
    const { store, s } = setup();
    const before = JSON.stringify([s().nodes, s().edges]);
    store.updateNodes(['2', '4'].map((id) => ({ id, patch: { borderStyle: 'dashed' } })));
    expect(s().nodes.map((n) => n.data?.borderStyle)).toEqual(['solid', 'dashed', 'solid', 'dashed']);
    store.updateEdges(['e1-2', 'e3-4'].map((id) => ({ id, patch: { animated: false } })));
    expect(s().edges.map((e) => e.animated === true)).toEqual([false, false, false]);
    store.undo();
    expect(s().nodes.map((n) => n.data?.borderStyle)).toEqual(['solid', 'dashed', 'solid', 'dashed']);
    expect(s().edges[0]?.animated).toBe(true);
    store.undo();
    expect(JSON.stringify([s().nodes, s().edges])).toBe(before);
  });
});
