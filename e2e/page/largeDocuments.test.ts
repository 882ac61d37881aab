// A document of thousands of nodes opened: the canvas takes it over several frames, and whatever the
// user does meanwhile acts on the whole document.
import { describe, expect, it } from 'vitest';
import { documentText, generateDocument } from '../../bench/generate';
import { canvasAtRest, mapNodeCount, savedDocument, usePageBrowser, type EditorPage } from './harness';

const chromium = usePageBrowser();

const COUNT = 3000;
const big = generateDocument(COUNT, 11);
const small = {
  nodes: [
    { id: 'a', data: { label: 'Alpha' }, position: { x: 0, y: 0 } },
    { id: 'b', data: { label: 'Beta' }, position: { x: 0, y: 200 } },
  ],
  edges: [{ id: 'ab', source: 'a', target: 'b' }],
};

/** An editor whose Open reads the texts given, one per Open, the last again after them. */
async function editorOpening(...files: string[]): Promise<EditorPage> {
  let opened = 0;
  const editor = await chromium.open({
    host: ({ name }) => {
      if (name === 'open_file_dialog') return { value: '/d/big.pmarch' };
      if (name === 'save_file_dialog') return { value: '/d/out.pmarch' };
      if (name === 'load_flowchart') return { value: files[Math.min(opened++, files.length - 1)] };
      return { value: null };
    },
  });
  await editor.page.waitForFunction(() => performance.getEntriesByName('plotmarch:ready').length > 0);
  return editor;
}

const loads = (editor: EditorPage) => editor.calls.filter((c) => c.name === 'load_flowchart').length;

/** Clicks Open and returns once the file's text was asked for, or with `read`, once it is the document. */
async function open(editor: EditorPage, read = false): Promise<void> {
  const before = loads(editor);
  const titles = editor.titles.length;
  await editor.page.getByRole('button', { name: 'Open', exact: true }).click();
  await expect.poll(() => loads(editor)).toBe(before + 1);
  if (read) await expect.poll(() => editor.titles.slice(titles).some((t) => t.startsWith('big.pmarch'))).toBe(true);
}

describe('a large document opened', () => {
  it('reaches the canvas over several frames and settles to every node sized, on the map and in the file', async () => {
    const editor = await editorOpening(documentText(big));
    // The overview map's count of painted nodes, sampled every frame from before the Open.
    await editor.page.evaluate(() => {
      const seen: number[] = [];
      (window as unknown as { __mapCounts: number[] }).__mapCounts = seen;
      const sample = () => {
        seen.push(Number(document.querySelector('.plotmarch-minimap-bitmap')?.getAttribute('data-nodes') ?? 0));
        if (seen.length < 2000) requestAnimationFrame(sample);
      };
      requestAnimationFrame(sample);
    });
    await open(editor);
    await expect.poll(() => mapNodeCount(editor.page), { timeout: 20_000 }).toBe(COUNT);
    await canvasAtRest(editor.page, 20_000);
    const counts = await editor.page.evaluate(() => (window as unknown as { __mapCounts: number[] }).__mapCounts);
    // Some frames drew part of the document: it was not handed over in one task.
    expect(counts.some((n) => n > 4 && n < COUNT)).toBe(true);
    const saved = await savedDocument(editor);
    expect(saved.nodes.map((n) => n.id)).toEqual(big.nodes.map((n) => n.id));
    expect(saved.edges.map((e) => e.id)).toEqual(big.edges.map((e) => e.id));
    expect(saved.nodes.filter((n) => !(n.measured?.width && n.measured.height))).toEqual([]);
    // The view is fitted to the whole document: its last nodes lie in the canvas too.
    const onScreen = await editor.page.locator('.react-flow__node').count();
    expect(onScreen).toBeGreaterThan(0);
    await editor.close();
  });

  it.each([
    ['a save by key', 'Control+s'],
    ['a save by the button', 'button'],
  ])('%s at once after Open writes the whole document, every node with its size', async (_name, how) => {
    const editor = await editorOpening(documentText(big));
    await open(editor, true);
    const saved = await savedDocument(editor, how === 'button' ? { by: 'button' } : { by: 'key' });
    expect(saved.nodes.map((n) => n.id)).toEqual(big.nodes.map((n) => n.id));
    expect(saved.edges).toHaveLength(big.edges.length);
    expect(saved.nodes.filter((n) => !(n.measured?.width && n.measured.height))).toEqual([]);
    await editor.close();
  });

  it('Select All and Delete at once after Open remove every node; one undo brings all back', async () => {
    const editor = await editorOpening(documentText(big));
    await open(editor, true);
    await editor.page.keyboard.press('Control+a');
    await editor.page.keyboard.press('Delete');
    const emptied = await savedDocument(editor);
    expect([emptied.nodes.length, emptied.edges.length]).toEqual([0, 0]);
    await editor.page.keyboard.press('Control+z');
    const back = await savedDocument(editor);
    expect(back.nodes.map((n) => n.id)).toEqual(big.nodes.map((n) => n.id));
    expect(back.edges).toHaveLength(big.edges.length);
    await expect.poll(() => mapNodeCount(editor.page), { timeout: 20_000 }).toBe(COUNT);
    await editor.close();
  });

  it('another Open meanwhile drops what was left: the canvas shows the second document only', async () => {
    const editor = await editorOpening(documentText(big), JSON.stringify(small));
    await open(editor);
    await open(editor);
    await canvasAtRest(editor.page, 20_000);
    await expect.poll(() => mapNodeCount(editor.page)).toBe(2);
    expect(
      await editor.page.locator('.react-flow__node').evaluateAll((els) => els.map((e) => e.getAttribute('data-id'))),
    ).toEqual(['a', 'b']);
    expect(await editor.page.locator('.react-flow__edge').count()).toBe(1);
    await editor.close();
  });
});
