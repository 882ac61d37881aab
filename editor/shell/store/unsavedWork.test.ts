// The questions about unsaved edits before the window closes and before New or Open replace the document.
import { describe, expect, it } from 'vitest';
import { settle } from '../testDoubles';
import { RECOVERY_DELAY_MS } from './recoveryCopy';
import { UnsavedWork } from './unsavedWork';
import { storeHarness } from './storeHarness';

/** With the session commands, the sample measured as after its first drawing. */
const withSession = () => storeHarness({ session: true, measured: true });

describe('questions about unsaved edits', () => {
  it('without edits the close goes ahead and nothing is asked', () => {
    const { store, session } = withSession();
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
    const { store, host, session, clock } = withSession();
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
    const { store, host, session } = withSession();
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
    const { store, host, session, s } = withSession();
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
    const { store, host, session, s, titles } = withSession();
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

describe('UnsavedWork on its own', () => {
  /** The questions with a scripted session; `edits` says whether the document holds edits. */
  function questions(answer: () => Promise<number | null>, saveWrites = true) {
    const calls: string[] = [];
    const state = { edits: true };
    const work = new UnsavedWork({
      session: {
        questionDialog: (message) => (calls.push(`ask ${message}`), answer()),
        closeWindow: async () => void calls.push('close'),
      },
      log: (prefix) => calls.push(`log ${prefix}`),
      hasEdits: () => state.edits,
      language: () => 'en',
      path: () => '/d/a.pmarch',
      save: async () => {
        calls.push('save');
        if (saveWrites) state.edits = false;
      },
      giveUp: () => calls.push('give up'),
      recoverySettled: async () => void calls.push('copy settled'),
    });
    return { work, calls, state };
  }

  it.each<[string, () => Promise<number | null>, boolean, string[]]>([
    ['Save', async () => 0, true, ['save']],
    // The document that replaces this one takes the copy away.
    ["Don't Save", async () => 1, true, []],
    ['Cancel', async () => 2, false, []],
    // A host without the question has no guard, as before it.
    ['a host without the question', () => Promise.reject('Command question_dialog not found'), true, []],
    // Any other failure keeps the work.
    ['a question that fails', () => Promise.reject('broken'), false, ['log Question failed:']],
  ])('New or Open over edits: %s', async (_name, answer, replaces, between) => {
    const { work, calls } = questions(answer);
    expect(await work.settle()).toBe(replaces);
    expect(calls).toEqual(['ask Save changes to “a.pmarch” before opening another document?', ...between]);
    expect(work.isAsking()).toBe(false);
  });

  it('asks one question at a time: a second close or replace meanwhile asks nothing', async () => {
    let answer: (choice: number | null) => void = () => undefined;
    const { work, calls } = questions(() => new Promise((resolve) => (answer = resolve)));
    let prevented = 0;
    work.closeRequested({ preventDefault: () => prevented++ });
    work.closeRequested({ preventDefault: () => prevented++ });
    expect(await work.settle()).toBe(false);
    expect(await work.hold(async () => 'asked', 'busy')).toBe('busy');
    expect(prevented).toBe(2);
    answer(1);
    await settle();
    expect(calls).toEqual(['ask Save changes to “a.pmarch” before closing?', 'give up', 'copy settled', 'close']);
  });

  it.each([
    ['writes', true, ['save', 'copy settled', 'close']],
    ['is cancelled in its dialog', false, ['save']],
  ])('a close answered Save closes only when the save %s', async (_name, saveWrites, after) => {
    const { work, calls } = questions(async () => 0, saveWrites);
    work.closeRequested({ preventDefault: () => undefined });
    await settle();
    expect(calls).toEqual(['ask Save changes to “a.pmarch” before closing?', ...after]);
  });
});
