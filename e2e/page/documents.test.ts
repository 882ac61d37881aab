// Files that are odd, broken or hostile: what Open draws or refuses, and what the user is told.
import { describe, expect, it } from 'vitest';
import { fuzzer } from '../../editor/model/documentFuzz';
import { DocumentReadError, readDocument } from '../../editor/model/documentText';
import { collectAlerts, openEditor, usePageBrowser, type HostAnswer, type HostCall, mapNodeCount } from './harness';

const chromium = usePageBrowser();

const two = {
  nodes: [
    { id: 'a', data: { label: 'Alpha' }, position: { x: 0, y: 0 } },
    { id: 'b', data: { label: 'Beta' }, position: { x: 0, y: 200 } },
  ],
};

/** Opens `file` (text, or a host error) at /d/f.pmarch in a fresh editor. */
async function openFile(file: string | { error: string }, extra?: (call: HostCall) => HostAnswer | undefined) {
  const editor = await openEditor(chromium.browser, chromium.url, {
    host: (call) => {
      const own = extra?.(call);
      if (own) return own;
      if (call.name === 'open_file_dialog') return { value: '/d/f.pmarch' };
      if (call.name === 'load_flowchart') return typeof file === 'string' ? { value: file } : file;
      return { value: null };
    },
  });
  const alerts = collectAlerts(editor.page);
  await editor.page.locator('.react-flow__node').nth(3).waitFor();
  await editor.page.getByRole('button', { name: 'Open' }).click();
  await expect.poll(() => editor.calls.some((c) => c.name === 'load_flowchart')).toBe(true);
  return { editor, alerts };
}

describe('opening odd files', () => {
  it.each([
    [
      'a connection style with a numeric key',
      JSON.stringify({ ...two, edges: [{ id: 'e', source: 'a', target: 'b', style: { 0: 'x' } }] }),
      2,
      1,
    ],
    [
      'a measured size that is text',
      JSON.stringify({
        nodes: [{ id: 'a', position: { x: 0, y: 0 }, measured: { width: 'abc', height: 40 } }],
        edges: [],
      }),
      1,
      0,
    ],
    ['no edges member: the old connections do not stay', JSON.stringify(two), 2, 0],
  ])('draws %s, the odd part ignored', async (_name, file, nodeCount, edgeCount) => {
    const { editor, alerts } = await openFile(file);
    try {
      const { page } = editor;
      await expect.poll(() => editor.titles.at(-1)).toBe('f.pmarch - Plotmarch');
      await expect.poll(() => page.locator('.react-flow__node').count()).toBe(nodeCount);
      // Drawn, not just present: every node has been measured and is visible.
      for (const node of await page.locator('.react-flow__node').all()) await node.waitFor({ state: 'visible' });
      await expect.poll(() => page.locator('.react-flow__edge').count()).toBe(edgeCount);
      // No update loop: the page still answers and draws a new node.
      await page.getByRole('button', { name: 'Node', exact: true }).click();
      await expect.poll(() => page.locator('.react-flow__node').count()).toBe(nodeCount + 1);
      expect(alerts).toEqual([]);
    } finally {
      await editor.close();
    }
  });

  it.each([
    ['a top-level empty list', '[]', 'the file does not hold a document'],
    ['an empty record', '{}', 'the document holds neither a node list nor a connection list'],
    ['a number', '42', 'the file does not hold a document'],
    [
      'a connection to no node',
      JSON.stringify({ ...two, edges: [{ id: 'e', source: 'a', target: 'z' }] }),
      'connection 1 names the target "z", which is no node',
    ],
    [
      'a connection without target',
      JSON.stringify({ ...two, edges: [{ id: 'e', source: 'a' }] }),
      'connection 1 has no text target',
    ],
    [
      'a host read failure',
      { error: 'Failed to read file: not a regular file' },
      'Failed to read file: not a regular file',
    ],
  ])('refuses %s with a named problem and changes nothing', async (_name, file, reason) => {
    const { editor, alerts } = await openFile(file);
    try {
      await expect.poll(() => alerts.length).toBe(1);
      expect(alerts[0]!.split('\n')[0]).toBe('Failed to open the file');
      expect(alerts[0]!.split('\n')[1]).toContain(reason);
      expect(editor.titles).toEqual(['未命名 - Plotmarch']);
      expect(await editor.page.locator('.react-flow__node').count()).toBe(4);
      // A save still asks for a path: the refused file did not become the document.
      await editor.page.keyboard.press('Control+s');
      await expect.poll(() => editor.calls.at(-1)?.name).toBe('save_file_dialog');
    } finally {
      await editor.close();
    }
  });

  it('writes a lone surrogate read from a file as U+FFFD', async () => {
    const file = '{"nodes":[{"id":"a","data":{"label":"x\\ud800y"},"position":{"x":0,"y":0}}],"edges":[]}';
    const { editor } = await openFile(file);
    try {
      // The file's one node in place of the sample's four: the file is open (it is read off the page's thread).
      await expect.poll(() => editor.page.locator('.react-flow__node').count()).toBe(1);
      await editor.page.keyboard.press('Control+s');
      await expect.poll(() => editor.calls.some((c) => c.name === 'save_flowchart')).toBe(true);
      const data = String(editor.calls.find((c) => c.name === 'save_flowchart')!.args.data);
      expect(data).toContain('"label": "x\ufffdy"');
    } finally {
      await editor.close();
    }
  });
});

describe('a drawing error', () => {
  // Stands in for any drawing fault of a future release: setting this text on the page throws.
  const initScript = `
    const desc = Object.getOwnPropertyDescriptor(Node.prototype, 'textContent');
    Object.defineProperty(Node.prototype, 'textContent', {
      ...desc,
      set(value) {
        if (value === 'CANNOT DRAW') throw new Error('drawing broke');
        desc.set.call(this, value);
      },
    });
  `;

  it('goes back to the previous document and says "Failed to open the file" with the reason', async () => {
    const file = JSON.stringify({
      nodes: [{ id: 'a', data: { label: 'CANNOT DRAW' }, position: { x: 0, y: 0 } }],
      edges: [],
    });
    const editor = await openEditor(chromium.browser, chromium.url, {
      initScript,
      host: ({ name }) =>
        name === 'open_file_dialog'
          ? { value: '/d/f.pmarch' }
          : name === 'load_flowchart'
            ? { value: file }
            : { value: null },
    });
    try {
      const { page } = editor;
      const alerts = collectAlerts(page);
      await page.locator('.react-flow__node').nth(3).waitFor();
      // Let the sample's drawing settle so it counts as drawn.
      await page.waitForFunction(() => performance.getEntriesByName('plotmarch:ready').length > 0);
      await page.getByRole('button', { name: 'Open' }).click();
      await expect.poll(() => alerts.length, { timeout: 10_000 }).toBe(1);
      expect(alerts[0]).toBe('Failed to open the file\ndrawing broke');
      await expect.poll(() => page.locator('.react-flow__node').count()).toBe(4);
      await page.getByRole('button', { name: 'Open' }).waitFor();
      expect(editor.titles.at(-1)).toBe('未命名 - Plotmarch');
      await page.keyboard.press('Control+s');
      await expect.poll(() => editor.calls.at(-1)?.name).toBe('save_file_dialog');
    } finally {
      await editor.close();
    }
  });
});

describe('documents the reader takes', () => {
  it('a seeded sample of odd documents the reader accepts draws without error', async () => {
    const fuzz = fuzzer(11);
    const texts: { text: string; nodes: number }[] = [];
    while (texts.length < 8) {
      const text = fuzz.text();
      try {
        const doc = readDocument(text);
        if (doc.nodes.length > 0) texts.push({ text, nodes: doc.nodes.length });
      } catch (error) {
        if (!(error instanceof DocumentReadError)) throw error;
      }
    }
    let current = '';
    const editor = await openEditor(chromium.browser, chromium.url, {
      host: ({ name }) =>
        name === 'open_file_dialog'
          ? { value: '/d/fuzz.pmarch' }
          : name === 'load_flowchart'
            ? { value: current }
            : { value: null },
    });
    const alerts = collectAlerts(editor.page);
    const errors: string[] = [];
    editor.page.on('pageerror', (e) => errors.push(e.message));
    editor.page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    try {
      for (const { text, nodes } of texts) {
        current = text;
        const loads = editor.calls.filter((c) => c.name === 'load_flowchart').length;
        await editor.page.getByRole('button', { name: 'Open' }).click();
        await expect.poll(() => editor.calls.filter((c) => c.name === 'load_flowchart').length).toBe(loads + 1);
        // Every node gets its size (the overview map draws each node that has one); those in view are
        // drawn (measured and shown).
        await expect.poll(() => mapNodeCount(editor.page), { message: text }).toBe(nodes);
        await expect
          .poll(
            () =>
              editor.page
                .locator('.react-flow__node')
                .evaluateAll((els) => els.every((e) => getComputedStyle(e).visibility !== 'hidden')),
            { message: text },
          )
          .toBe(true);
      }
      expect(alerts).toEqual([]);
      expect(errors).toEqual([]);
    } finally {
      await editor.close();
    }
  });
});
