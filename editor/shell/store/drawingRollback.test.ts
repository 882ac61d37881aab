// Going back to the document last drawn when the canvas cannot draw the present one.
import { describe, expect, it } from 'vitest';
import { storeHarness } from './storeHarness';

const setup = () => storeHarness();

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

  it.each<[string, (t: ReturnType<typeof setup>) => unknown, { hasEdits: boolean; unsaved: boolean }]>([
    ['as written', () => undefined, { hasEdits: false, unsaved: false }],
    ['with a selection not written', (t) => t.store.selectAll(), { hasEdits: false, unsaved: true }],
    ['with edits', (t) => t.store.addNode('end'), { hasEdits: true, unsaved: true }],
  ])('the document drawn %s keeps what it held beyond its file', async (_name, act, flags) => {
    const t = setup();
    t.host.saveDialogAnswers.push('/d/a.pmarch');
    await t.store.saveDocument();
    act(t);
    t.store.markDrawn();
    t.store.addNode('process');
    t.store.drawingFailed(new Error('x'));
    expect(t.s()).toMatchObject(flags);
    expect(t.titles.at(-1)?.startsWith('*')).toBe(flags.hasEdits);
  });

  it('a titled document gone back to is checked against its own file, not the one that failed to draw', async () => {
    const { store, host, s, alerts } = setup();
    host.saveDialogAnswers.push('/d/a.pmarch');
    await store.saveDocument();
    store.markDrawn();
    host.files.set('/d/odd.pmarch', JSON.stringify({ nodes: [{ id: 'x', position: { x: 0, y: 0 } }], edges: [] }));
    host.openDialogAnswers.push('/d/odd.pmarch');
    await store.openDocument();
    store.drawingFailed(new Error('cannot draw x'));
    expect(s()).toMatchObject({ currentPath: '/d/a.pmarch', fingerprint: host.fingerprint('/d/a.pmarch') });
    // Its file is as it wrote it: Save writes without a question about another program's change.
    store.addNode('end');
    await store.saveDocument();
    expect(alerts).toEqual([]);
    expect(host.files.get('/d/a.pmarch')).toContain('node-5');
    await store.windowFocused();
    expect(s().diskChanged).toBe(false);
  });
});
