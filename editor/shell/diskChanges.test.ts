// The document against its file on disk: another program's change is never written over without the
// user choosing Overwrite; the periodic save and the window's focus tell the user instead.
import { describe, expect, it } from 'vitest';
import { RECOVERY_DELAY_MS, EditorStore } from './store';
import { FakeClock, FakeHost, FakeSession, MemorySettings, settle } from './testDoubles';

const START = new Date(2025, 2, 14, 9, 30, 5);
const PATH = '/d/a.pmarch';
const THEIRS = '{"nodes":[],"edges":[]}';

/** A titled document, saved once, then edited (the recovery copy written). */
async function edited() {
  const clock = new FakeClock(START);
  const host = new FakeHost();
  const session = new FakeSession();
  const alerts: string[] = [];
  const store = new EditorStore({
    host,
    session,
    clock,
    alert: (t) => alerts.push(t),
    log: () => undefined,
    setTitle: () => undefined,
    settings: new MemorySettings(),
  });
  store.start();
  host.saveDialogAnswers.push(PATH);
  await store.saveDocument();
  store.addNode('process');
  clock.advance(RECOVERY_DELAY_MS);
  await settle();
  host.calls = [];
  session.calls = [];
  const s = () => store.getSnapshot();
  return { store, clock, host, session, alerts, s };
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

describe('a window started for a file', () => {
  it('starts blank, and shows the file as its first document', async () => {
    const host = new FakeHost();
    const session = new FakeSession();
    host.files.set('/d/s.pmarch', '{"nodes":[{"id":"s","position":{"x":0,"y":0}}],"edges":[]}');
    const store = new EditorStore({
      host,
      session,
      blank: true,
      clock: new FakeClock(START),
      setTitle: () => undefined,
    });
    const drawn: string[][] = [store.getSnapshot().nodes.map((n) => n.id)];
    store.subscribe(() => drawn.push(store.getSnapshot().nodes.map((n) => n.id)));
    await store.startUp({ file: '/d/s.pmarch', crashed: false });
    expect(drawn[0]).toEqual([]);
    expect(drawn.filter((ids) => ids.length > 0)).toEqual([['s']]);
    // The state was handed in: the host is not asked again (it hands the file out once).
    expect(session.names()).toEqual(['take_recovery']);
  });
});
