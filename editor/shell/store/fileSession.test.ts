// The file session: what a write or a replaced document does to it, Save, Save As, Open and the periodic save
// through the store, and the document against its file on disk: another program's change is never written
// over without the user choosing Overwrite; the periodic save and the window's focus tell the user instead.
import { describe, expect, it } from 'vitest';
import { documentText } from '../../model/documentText';
import { FakeHost, settle } from '../testDoubles';
import { afterWrite, initialFileSession, type FileSessionSnapshot } from './fileSession';
import { RECOVERY_DELAY_MS } from './recoveryCopy';
import { storeHarness } from './storeHarness';

const setup = () => storeHarness();

const PATH = '/d/a.pmarch';
const THEIRS = '{"nodes":[],"edges":[]}';

/** A titled document, saved once, then edited (the recovery copy written). */
async function edited() {
  const t = storeHarness({ session: true });
  const { store, clock, host, session } = t;
  host.saveDialogAnswers.push(PATH);
  await store.saveDocument();
  store.addNode('process');
  clock.advance(RECOVERY_DELAY_MS);
  await settle();
  host.calls = [];
  session.calls = [];
  return t;
}

/** A titled document without edits: opened from the file. */
async function opened() {
  const t = await edited();
  t.host.files.set('/d/b.pmarch', '{"nodes":[{"id":"n1","position":{"x":0,"y":0},"data":{"label":"B"}}],"edges":[]}');
  t.session.answers.push(1); // don't save the edits
  t.host.openDialogAnswers.push('/d/b.pmarch');
  await t.store.openDocument();
  t.host.calls = [];
  t.session.calls = [];
  return t;
}

const saves = (host: FakeHost) => host.calls.filter((c) => c.name === 'save_flowchart');
const written = { size: 2, mtimeNs: '1700000000000000001', device: '2049', inode: '12', hash: 'fnv1a64:1' };
const at = (over: Partial<FileSessionSnapshot>): FileSessionSnapshot => ({ ...initialFileSession(), ...over });

describe('afterWrite', () => {
  it.each([
    [
      'Save of an untitled document takes the path and tells',
      at({}),
      { path: '/d/a.pmarch', time: '09:30:05', status: 'Saved' },
      {
        currentPath: '/d/a.pmarch',
        lastSaveTime: '09:30:05',
        statusMessage: 'Saved',
        fingerprint: null,
        diskChanged: false,
      },
    ],
    [
      'the periodic save tells nothing and keeps the status',
      at({ currentPath: '/d/a.pmarch', statusMessage: 'Opened' }),
      { path: '/d/a.pmarch', time: '09:31:00', status: null },
      { lastSaveTime: '09:31:00', fingerprint: null, diskChanged: false },
    ],
    [
      'a write over a file that had changed on disk takes its new fingerprint and ends the warning',
      at({ currentPath: '/d/a.pmarch', diskChanged: true, fingerprint: { ...written, hash: 'old' } }),
      { path: '/d/a.pmarch', time: '09:32:00', status: 'Saved', fingerprint: written },
      {
        currentPath: '/d/a.pmarch',
        lastSaveTime: '09:32:00',
        statusMessage: 'Saved',
        fingerprint: written,
        diskChanged: false,
      },
    ],
    [
      'a periodic save to a path the document has left changes nothing',
      at({ currentPath: '/d/b.pmarch' }),
      { path: '/d/a.pmarch', time: '09:31:00', status: null },
      null,
    ],
  ])('%s', (_name, session, write, expected) => {
    expect(afterWrite(session, write)).toEqual(expected);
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

describe('the periodic save and a file changed on disk', () => {
  it('writes nothing, keeps the edits and their copy, and shows the lasting status', async () => {
    const { clock, host, session, s } = await edited();
    host.changeOnDisk(PATH, THEIRS);
    clock.advance(60_000);
    await settle();
    expect(saves(host)).toHaveLength(1);
    expect(host.files.get(PATH)).toBe(THEIRS);
    expect(s()).toMatchObject({ unsaved: true, hasEdits: true, diskChanged: true });
    expect(session.recovery).not.toBeNull();
    expect(session.names()).not.toContain('discard_recovery');
    // The next tick still does not write over it.
    clock.advance(60_000);
    await settle();
    expect(host.files.get(PATH)).toBe(THEIRS);
  });

  it('does not bring a deleted file back either', async () => {
    const { clock, host, s } = await edited();
    host.changeOnDisk(PATH, null);
    clock.advance(60_000);
    await settle();
    expect(host.files.has(PATH)).toBe(false);
    expect(s().diskChanged).toBe(true);
  });

  it('writes over its own last write, and says so', async () => {
    const { clock, host, s } = await edited();
    clock.advance(60_000);
    await settle();
    expect(saves(host)).toHaveLength(1);
    expect(s()).toMatchObject({ unsaved: false, diskChanged: false, statusMessage: 'Saved automatically at 09:31' });
  });
});

describe('Save over a file changed on disk', () => {
  it('asks, naming the file, with Overwrite, Save As… and Cancel', async () => {
    const { store, host, session } = await edited();
    host.changeOnDisk(PATH, THEIRS);
    session.answers.push(2);
    await store.saveDocument();
    expect(session.calls[0]).toEqual({
      name: 'question_dialog',
      args: [
        '“a.pmarch” was changed by another program.',
        'Saving now would replace those changes.',
        ['Overwrite', 'Save As…', 'Cancel'],
      ],
    });
  });

  it.each<[string, number | null, { theirsKept: boolean; path: string; diskChanged: boolean; hasEdits: boolean }]>([
    ['Overwrite writes over it', 0, { theirsKept: false, path: PATH, diskChanged: false, hasEdits: false }],
    [
      'Save As… writes elsewhere and leaves it',
      1,
      { theirsKept: true, path: '/d/copy.pmarch', diskChanged: false, hasEdits: false },
    ],
    ['Cancel writes nothing', 2, { theirsKept: true, path: PATH, diskChanged: true, hasEdits: true }],
    ['closing the question writes nothing', null, { theirsKept: true, path: PATH, diskChanged: true, hasEdits: true }],
  ])('%s', async (_name, answer, expected) => {
    const { store, host, session, s } = await edited();
    host.changeOnDisk(PATH, THEIRS);
    session.answers.push(answer);
    host.saveDialogAnswers.push('/d/copy.pmarch');
    await store.saveDocument();
    expect(host.files.get(PATH) === THEIRS).toBe(expected.theirsKept);
    const { theirsKept: _kept, path, ...flags } = expected;
    expect(s()).toMatchObject({ currentPath: path, ...flags });
    // After Overwrite the next save needs no question: the file is the one just written.
    if (answer === 0) {
      store.addNode('process');
      await store.saveDocument();
      expect(session.names().filter((n) => n === 'question_dialog')).toHaveLength(1);
    }
  });

  it('writes a deleted file again without asking, and says so', async () => {
    const { store, host, session, s } = await edited();
    host.changeOnDisk(PATH, null);
    await store.saveDocument();
    expect(session.names()).not.toContain('question_dialog');
    expect(host.files.has(PATH)).toBe(true);
    expect(s().statusMessage).toMatch(
      /^Saved a\.pmarch \(\d\d:\d\d:\d\d\) — it had been deleted, so it was written again$/,
    );
    expect(s().hasEdits).toBe(false);
  });

  it('keeps the edits and tells the reason when the file cannot be written', async () => {
    const { store, host, alerts, s } = await edited();
    host.writeFailures.push('Failed to save: Permission denied (os error 13)');
    await store.saveDocument();
    expect(alerts).toEqual(['Save failed\nFailed to save: Permission denied (os error 13)']);
    expect(s()).toMatchObject({ hasEdits: true, unsaved: true });
  });
});

describe('the window gets focus', () => {
  it('reads a changed file again when there are no edits, and says so', async () => {
    const { store, host, session, s } = await opened();
    const other = '{"nodes":[{"id":"n9","position":{"x":0,"y":0},"data":{"label":"C"}}],"edges":[]}';
    host.changeOnDisk('/d/b.pmarch', other);
    await store.windowFocused();
    expect(s().nodes.map((n) => n.id)).toEqual(['n9']);
    expect(s()).toMatchObject({ statusMessage: 'Reloaded “b.pmarch” — changed on disk', hasEdits: false });
    expect(session.names()).not.toContain('question_dialog');
  });

  it('keeps edits, shows the lasting status, and Reload asks before giving them up', async () => {
    const { store, host, session, s } = await opened();
    store.addNode('end');
    const mine = s().nodes;
    host.changeOnDisk('/d/b.pmarch', THEIRS);
    await store.windowFocused();
    expect(s().nodes).toBe(mine);
    expect(s().diskChanged).toBe(true);

    session.answers.push(1); // Cancel
    expect(await store.reloadDocument()).toBe(false);
    expect(s().nodes).toBe(mine);
    expect(session.calls.at(-1)?.args.slice(0, 1)).toEqual(['Discard your edits and reload “b.pmarch” from disk?']);

    session.answers.push(0); // Reload
    expect(await store.reloadDocument()).toBe(true);
    expect(s().nodes).toEqual([]);
    expect(s()).toMatchObject({ diskChanged: false, hasEdits: false });
  });

  it('does nothing when the file is as it was, or when the change is our own write', async () => {
    const { store, host, s } = await opened();
    await store.windowFocused();
    store.addNode('end');
    await store.saveDocument();
    await store.windowFocused();
    expect(host.names().filter((n) => n === 'load_flowchart')).toHaveLength(0);
    expect(s().diskChanged).toBe(false);
  });
});

describe('one window per file', () => {
  it('Open of a file another window has open shows that window and changes nothing here', async () => {
    const { store, host, session, alerts, s } = await edited();
    const before = s();
    session.answers.push(1); // don't save the edits here first
    host.files.set('/d/b.pmarch', THEIRS);
    host.openElsewhere.add('/d/b.pmarch');
    host.openDialogAnswers.push('/d/b.pmarch');
    await store.openDocument();
    expect(host.names()).toEqual(['open_file_dialog', 'present_open_document']);
    expect(s().nodes).toBe(before.nodes);
    expect(s().currentPath).toBe(PATH);
    expect(alerts).toEqual([]);
  });
});
