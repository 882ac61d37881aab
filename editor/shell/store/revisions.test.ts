// Edits since the last write: one mark that the title ("*"), the periodic save, the questions and the
// recovery copy all read.
import { describe, expect, it } from 'vitest';
import { EditorStore } from '../store';
import { settle } from '../testDoubles';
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
