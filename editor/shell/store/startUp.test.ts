// Start-up: the recovery copy offered and restored, the file the window was started for, a crash told.
import { describe, expect, it } from 'vitest';
import { EditorStore } from '../store';
import { FakeClock, FakeHost, FakeSession, settle } from '../testDoubles';
import { START, storeHarness } from './storeHarness';

/** With the session commands, the sample measured as after its first drawing. */
const withSession = () => storeHarness({ session: true, measured: true });

describe('start-up', () => {
  const copyOf = (text: string, path: string | null) => ({
    data: text,
    path,
    time: new Date(2025, 2, 14, 8, 5).getTime(),
  });

  it('tells about a crash, offers the copy and restores it with its path, as holding edits; the start-up file waits', async () => {
    const { store, session, alerts, titles, s, host } = withSession();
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
    const { store, session, host, s, titles } = withSession();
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
    const { store, session, host, alerts, text } = withSession();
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
    const { store, session } = withSession();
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
    const { store, session, host } = withSession();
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
    const { store, session, s } = withSession();
    session.recovery = { data: '', path: null, time: Number.NaN, setAside: ['/r/window-9-1.json.too-large'] };
    await store.startUp();
    expect(session.names()).not.toContain('question_dialog');
    expect(s().statusMessage).toBe('A recovery copy too large to open was set aside: /r/window-9-1.json.too-large');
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

describe('a copy that cannot be read', () => {
  it('is told of, and the start-up file opens instead', async () => {
    const { store, session, host, alerts, s } = withSession();
    session.startup = { file: '/d/started.pmarch', crashed: false };
    session.recovery = { data: '{"nodes":[{"id":"a"}],"edges":[]}', path: '/d/kept.pmarch', time: START.getTime() };
    session.answers.push(0);
    host.files.set('/d/started.pmarch', '{"nodes":[{"id":"f","position":{"x":0,"y":0}}],"edges":[]}');
    await store.startUp();
    expect(alerts).toEqual(['Failed to open the file\nnode 1 has no position with numeric x and y']);
    expect(s()).toMatchObject({ currentPath: '/d/started.pmarch', hasEdits: false });
    expect(s().nodes.map((n) => n.id)).toEqual(['f']);
  });
});
