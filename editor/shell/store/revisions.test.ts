// Edits since the last write: one mark that the title ("*"), the periodic save, the questions and the
// recovery copy all read.
import { describe, expect, it } from 'vitest';
import { EditorStore } from '../store';
import { settle } from '../testDoubles';
import { Revisions, type Unwritten } from './revisions';
import { storeHarness } from './storeHarness';

const setup = () => storeHarness();
/** With the session commands, the sample measured as after its first drawing. */
const withSession = () => storeHarness({ session: true, measured: true });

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

describe('edits since the last save', () => {
  it('Save marks the present state saved without emptying the history; undo and redo move the "*"', async () => {
    const { store, host, s, titles } = withSession();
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
    const { store, host, s } = withSession();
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
    const { store, host, s } = withSession();
    store.addNode('start');
    host.saveDialogAnswers.push('/d/a.pmarch');
    await store.saveDocument();
    host.openDialogAnswers.push('/d/a.pmarch');
    await store.openDocument();
    expect(s()).toMatchObject({ canUndo: false, canRedo: false, hasEdits: false });
  });
});

describe('one mark for the title and the periodic save', () => {
  const PATH = '/d/a.pmarch';
  type T = ReturnType<typeof withSession>;

  /** A titled document just written, the sample measured before. */
  async function written(): Promise<T> {
    const t = withSession();
    t.host.saveDialogAnswers.push(PATH);
    await t.store.saveDocument();
    return t;
  }

  /** Runs `save` with the host holding the write, `meanwhile` while it is held, then lets it finish. */
  async function whileWriting(t: T, save: () => Promise<void>, meanwhile: () => void): Promise<void> {
    t.host.holdWrites = true;
    const saving = save();
    await settle();
    meanwhile();
    t.host.releaseWrites();
    await saving;
    await settle();
  }

  const periodic = (t: T) => (t.clock.advance(60_000), settle());
  const select = (t: T) => t.store.applyNodeChangeSet([{ type: 'select', id: '1', selected: true }]);

  it.each<[string, (t: T) => Promise<unknown> | unknown, { hasEdits: boolean; unsaved: boolean }]>([
    ['nothing after the write', () => undefined, { hasEdits: false, unsaved: false }],
    ['an edit', (t) => t.store.addNode('end'), { hasEdits: true, unsaved: true }],
    ['a selection alone', select, { hasEdits: false, unsaved: true }],
    [
      'an edit, then Save',
      (t) => (t.store.addNode('end'), t.store.saveDocument()),
      { hasEdits: false, unsaved: false },
    ],
    [
      'an edit, then the periodic save',
      (t) => (t.store.addNode('end'), periodic(t)),
      { hasEdits: false, unsaved: false },
    ],
    [
      'an edit made while Save writes',
      (t) =>
        whileWriting(
          t,
          () => t.store.saveDocument(),
          () => t.store.addNode('end'),
        ),
      { hasEdits: true, unsaved: true },
    ],
    [
      'a selection made while Save writes',
      (t) =>
        whileWriting(
          t,
          () => t.store.saveDocument(),
          () => select(t),
        ),
      { hasEdits: false, unsaved: true },
    ],
    [
      'an edit made while the periodic save writes',
      (t) => (
        t.store.addNode('end'),
        whileWriting(
          t,
          () => periodic(t),
          () => t.store.addNode('start'),
        )
      ),
      { hasEdits: true, unsaved: true },
    ],
    // The lists as written come back with a step of their own: no edit, but written again by the periodic save.
    ['an edit undone', (t) => (t.store.addNode('end'), t.store.undo()), { hasEdits: false, unsaved: true }],
    [
      'an edit undone and redone',
      (t) => (t.store.addNode('end'), t.store.undo(), t.store.redo()),
      { hasEdits: true, unsaved: true },
    ],
    [
      'an undo past the written state',
      async (t) => (t.store.addNode('end'), await t.store.saveDocument(), t.store.undo()),
      { hasEdits: true, unsaved: true },
    ],
    [
      'a Save that fails',
      (t) => (t.store.addNode('end'), t.host.writeFailures.push('Failed to save: disk full'), t.store.saveDocument()),
      { hasEdits: true, unsaved: true },
    ],
    [
      'a copy restored at start-up',
      (t) => {
        t.session.recovery = { data: t.text(), path: PATH, time: 0, fingerprint: t.host.fingerprint(PATH) };
        t.session.answers.push(0);
        return t.store.startUp();
      },
      { hasEdits: true, unsaved: true },
    ],
    [
      'Open of the file again',
      (t) => (
        t.store.addNode('end'),
        t.session.answers.push(1),
        t.host.openDialogAnswers.push(PATH),
        t.store.openDocument()
      ),
      { hasEdits: false, unsaved: false },
    ],
  ])('%s', async (_name, act, flags) => {
    const t = await written();
    await act(t);
    expect(t.s()).toMatchObject(flags);
    // The title and the periodic save read that same mark.
    expect(t.titles.at(-1)?.startsWith('*')).toBe(flags.hasEdits);
    const writes = () => t.host.names().filter((n) => n === 'save_flowchart').length;
    const before = writes();
    await periodic(t);
    expect(writes() - before).toBe(flags.unsaved ? 1 : 0);
    // What the periodic save wrote is what the document holds: nothing is left to write, no "*" stays.
    expect(t.s()).toMatchObject({ hasEdits: false, unsaved: false });
    expect(t.host.files.get(PATH)).toBe(t.text());
  });
});

describe('Revisions on its own', () => {
  const flags = (r: Revisions, step: number) => r.flags(step);

  it.each<[Unwritten, { hasEdits: boolean; unsaved: boolean }]>([
    ['nothing', { hasEdits: false, unsaved: false }],
    ['view', { hasEdits: false, unsaved: true }],
    ['edits', { hasEdits: true, unsaved: true }],
  ])('a document replaced holding %s beyond its file', (unwritten, expected) => {
    const r = new Revisions();
    r.changed();
    r.replaced(unwritten);
    expect(flags(r, 0)).toEqual(expected);
    // Once written, it holds nothing more, whatever it held.
    expect(r.wrote(r.now(0))).toBe(true);
    expect(flags(r, 0)).toEqual({ hasEdits: false, unsaved: false });
  });

  it('a write of a document since replaced records nothing', () => {
    const r = new Revisions();
    r.changed();
    const old = r.now(1);
    r.replaced('edits');
    expect(r.wrote(old)).toBe(false);
    expect(flags(r, 0)).toEqual({ hasEdits: true, unsaved: true });
    expect(r.writtenStep()).toBeNull();
  });
});
