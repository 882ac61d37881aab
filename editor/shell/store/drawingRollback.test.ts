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
});
