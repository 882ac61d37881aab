// The editor core on the built page: start-up title, saving with the keyboard, Open, stored settings.
import { describe, expect, it } from 'vitest';
import { documentText } from '../../editor/model/documentText';
import type { FlowNode } from '../../editor/model/records';
import { sampleEdges, sampleNodes } from '../../editor/model/sample';
import {
  canvasAtRest,
  collectAlerts,
  hostQuiet,
  openEditor,
  pageReady,
  PERIODIC_BY_HAND,
  usePageBrowser,
  type HostCall,
} from './harness';
import { waitUntil } from '../shared/wait';

const chromium = usePageBrowser();

const saved = (calls: HostCall[]) => calls.filter((c) => c.name === 'save_flowchart');
/** The commands a page sends by itself at start (start-up state, recovery copy) left out. */
const START_UP = new Set(['startup_state', 'take_recovery']);
const asked = (calls: HostCall[]) => calls.filter((c) => !START_UP.has(c.name));

describe('core on the page', () => {
  it('titles the window at start and saves the start-up sample with Ctrl+S', async () => {
    const editor = await openEditor(chromium.browser, chromium.url, {
      host: ({ name }) => (name === 'save_file_dialog' ? { value: '/home/me/flows/first.pmarch' } : { value: null }),
    });
    try {
      expect(editor.titles[0]).toBe('未命名 - Plotmarch');
      // The canvas, when present, has measured the nodes before saving.
      if ((await editor.page.locator('.react-flow__node').count()) > 0) await pageReady(editor.page);
      await editor.page.keyboard.press('Control+s');
      const write = await waitUntil(() => saved(editor.calls)[0], 'save_flowchart');
      expect(asked(editor.calls)[0].name).toBe('save_file_dialog');
      expect(asked(editor.calls)[0].args.defaultName).toMatch(/^flow_\d{8}_\d{6}\.pmarch$/);
      expect(write.args.path).toBe('/home/me/flows/first.pmarch');

      const text = write.args.data as string;
      const doc = JSON.parse(text) as { nodes: FlowNode[]; edges: [] };
      expect(text).toBe(documentText(doc.nodes, doc.edges));
      // Whether or not the canvas measured yet, the records are the sample's, in the sample's key order,
      // with `measured` (when present) as the last member of every node.
      const drawn = doc.nodes.some((n) => 'measured' in n);
      if ((await editor.page.locator('.react-flow__node').count()) > 0) expect(drawn).toBe(true);
      for (const node of doc.nodes) if (drawn) expect(Object.keys(node).at(-1)).toBe('measured');
      // New records rather than the read ones changed in place: the writer keeps each record's text.
      const unmeasured = doc.nodes.map(({ measured: _measured, ...node }) => node);
      expect(documentText(unmeasured, doc.edges)).toBe(documentText(sampleNodes(), sampleEdges()));

      await waitUntil(() => (editor.titles.includes('first.pmarch - Plotmarch') ? true : undefined), 'the new title');
      await editor.page.keyboard.press('Control+s');
      await waitUntil(() => saved(editor.calls)[1], 'the second save');
      expect(editor.calls.filter((c) => c.name === 'save_file_dialog')).toHaveLength(1);
    } finally {
      await editor.close();
    }
  });

  it('Ctrl+Shift+S always asks; a cancel writes nothing', async () => {
    const editor = await openEditor(chromium.browser, chromium.url, { host: () => ({ value: null }) });
    try {
      await editor.page.keyboard.press('Control+Shift+S');
      await waitUntil(() => asked(editor.calls)[0], 'the dialog');
      await hostQuiet(editor);
      expect(asked(editor.calls).map((c) => c.name)).toEqual(['save_file_dialog']);
      expect(editor.titles).toEqual(['未命名 - Plotmarch']);
    } finally {
      await editor.close();
    }
  });

  it('a failed save alerts "Save failed" and the host\'s reason on the next line', async () => {
    const editor = await openEditor(chromium.browser, chromium.url, {
      host: ({ name }) =>
        name === 'save_file_dialog'
          ? { value: 'C:\\x\\a.pmarch' }
          : { error: 'Failed to save: Access is denied. (os error 5)' },
    });
    try {
      const alerts = collectAlerts(editor.page);
      await editor.page.keyboard.press('Control+s');
      expect(await waitUntil(() => alerts[0], 'the alert')).toBe(
        'Save failed\nFailed to save: Access is denied. (os error 5)',
      );
    } finally {
      await editor.close();
    }
  });

  it('a failed periodic save shows "Autosave failed" and alerts nothing', async () => {
    let fail = false;
    const editor = await openEditor(chromium.browser, chromium.url, {
      initScript: PERIODIC_BY_HAND,
      host: ({ name }) =>
        name === 'save_file_dialog'
          ? { value: '/d/auto.pmarch' }
          : name === 'save_flowchart' && fail
            ? { error: 'Failed to save: No space left on device (os error 28)' }
            : { value: null },
    });
    try {
      const alerts = collectAlerts(editor.page);
      await editor.page.keyboard.press('Control+s');
      await waitUntil(() => saved(editor.calls)[0], 'the first save');
      fail = true;
      await editor.page.getByRole('button', { name: 'Node', exact: true }).click();
      await editor.page.evaluate(() => (window as unknown as { __periodicTick(): void }).__periodicTick());
      await expect.poll(() => editor.page.getByRole('status').textContent()).toBe('Autosave failed');
      expect(saved(editor.calls)).toHaveLength(2);
      expect(alerts).toEqual([]);
    } finally {
      await editor.close();
    }
  });

  it('Open replaces the diagram and retitles; an undrawable file is refused with an alert naming the problem', async () => {
    const good = JSON.stringify({
      nodes: [{ id: 'node-5', data: { label: 'Opened' }, position: { x: 100, y: 100 } }],
      edges: [],
    });
    const bad = JSON.stringify({ nodes: [{ id: 'a', position: { x: 0, y: 0 } }, { id: 'b' }] });
    let file = good;
    const editor = await openEditor(chromium.browser, chromium.url, {
      host: ({ name }) => {
        if (name === 'open_file_dialog') return { value: file === good ? 'C:\\docs\\good.pmarch' : '/docs/bad.pmarch' };
        if (name === 'load_flowchart') return { value: file };
        return { value: null };
      },
    });
    try {
      await editor.page.getByRole('button', { name: 'Open' }).click();
      await waitUntil(() => (editor.titles.includes('good.pmarch - Plotmarch') ? true : undefined), 'the title');
      await editor.page.getByText('Opened').waitFor();
      expect(await editor.page.locator('.react-flow__node').count()).toBe(1);

      file = bad;
      const alerts = collectAlerts(editor.page);
      await editor.page.getByRole('button', { name: 'Open' }).click();
      expect(await waitUntil(() => alerts[0], 'the alert')).toBe(
        'Failed to open the file\nnode 2 has no position with numeric x and y',
      );
      expect(editor.titles.at(-1)).toBe('good.pmarch - Plotmarch');
      expect(await editor.page.locator('.react-flow__node').count()).toBe(1);
    } finally {
      await editor.close();
    }
  });

  it('label edits, Ctrl+C and Ctrl+V reach the diagram that is saved', async () => {
    const editor = await openEditor(chromium.browser, chromium.url, {
      host: ({ name }) => (name === 'save_file_dialog' ? { value: '/d/keys.pmarch' } : { value: null }),
    });
    try {
      const { page } = editor;
      // The in-place editors select the whole label when they open.
      await page.locator('.react-flow__node[data-id="2"] .plotmarch-node-text').dblclick();
      const nodeField = page.locator('.react-flow__node[data-id="2"] .plotmarch-node-field');
      await expect.poll(() => nodeField.evaluate((el) => el === document.activeElement)).toBe(true);
      await page.keyboard.insertText('处理');
      await page.keyboard.press('Enter');
      await expect.poll(() => nodeField.count()).toBe(0);
      await page.locator('.plotmarch-edge-label[data-edge-id="e3-4"]').dblclick();
      const edgeField = page.locator('.plotmarch-edge-field');
      await expect.poll(() => edgeField.evaluate((el) => el === document.activeElement)).toBe(true);
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Enter');
      await expect.poll(() => edgeField.count()).toBe(0);
      await page.locator('.react-flow__node[data-id="4"]').click();
      await page.keyboard.press('Control+c');
      await page.keyboard.press('Control+v');
      await page.keyboard.press('Control+v');
      await page.keyboard.press('Control+s');
      const write = await waitUntil(() => saved(editor.calls)[0], 'save_flowchart');
      const doc = JSON.parse(write.args.data as string) as {
        nodes: FlowNode[];
        edges: { id: string; label?: string }[];
      };
      expect(doc.nodes.find((n) => n.id === '2')).toMatchObject({ data: { label: '处理' }, style: {} });
      expect(doc.edges.find((e) => e.id === 'e3-4')?.label).toBe('');
      const pasted = doc.nodes.slice(4);
      expect(pasted.map((n) => [n.id, n.type, n.selected])).toEqual([
        ['node-5', 'output', false],
        ['node-6', 'output', false],
      ]);
      // Both at the pointer (over node 4), the second 20 px on: copies never stack exactly.
      const [first, second] = pasted.map((n) => n.position);
      expect(second).toEqual({ x: first!.x + 20, y: first!.y + 20 });
      expect(new Set(doc.nodes.map((n) => `${n.position.x},${n.position.y}`)).size).toBe(6);
    } finally {
      await editor.close();
    }
  });

  it('keys in a text field belong to the field: copy, paste, select-all and Delete act on its text only', async () => {
    const editor = await openEditor(chromium.browser, chromium.url);
    try {
      const { page } = editor;
      const nodes = page.locator('.react-flow__node');
      await page.locator('.react-flow__node[data-id="4"]').click();
      await page.keyboard.press('Control+c');
      const field = page.locator('.pm-side-panel textarea').first();
      await expect.poll(() => field.inputValue()).toBe('End');
      await field.click();
      await page.keyboard.press('Control+a');
      await page.keyboard.press('Control+c');
      await page.keyboard.press('End');
      await page.keyboard.press('Control+v');
      await expect.poll(() => field.inputValue()).toBe('EndEnd');
      expect(await nodes.count()).toBe(4);
      expect(await page.locator('.react-flow__node.selected').count()).toBe(1);
      await page.keyboard.press('Control+a');
      await page.keyboard.press('Delete');
      await expect.poll(() => field.inputValue()).toBe('');
      expect(await nodes.count()).toBe(4);
      // Outside the field the keys are the editor's again: the node copied before is pasted.
      await page.locator('.react-flow__node[data-id="2"]').click();
      await page.keyboard.press('Control+v');
      await expect.poll(() => nodes.count()).toBe(5);
    } finally {
      await editor.close();
    }
  });

  it('brings stored settings back after a restart', async () => {
    const editor = await openEditor(chromium.browser, chromium.url);
    try {
      await editor.page.evaluate(
        () =>
          new Promise<void>((resolve, reject) => {
            const req = indexedDB.open('PlotmarchSettings', 1);
            req.onupgradeneeded = () => req.result.createObjectStore('settings');
            req.onerror = () => reject(req.error);
            req.onsuccess = () => {
              const tx = req.result.transaction('settings', 'readwrite');
              tx.objectStore('settings').put('zh', 'language');
              tx.objectStore('settings').put('none', 'bgVariant');
              tx.oncomplete = () => {
                req.result.close();
                resolve();
              };
            };
          }),
      );
      await editor.page.reload();
      await editor.page.getByText('背景').first().waitFor();
      expect(await editor.page.locator('.react-flow__background').count()).toBe(0);
    } finally {
      await editor.close();
    }
  });

  it('periodic save: an opened file drawn at its stored sizes stays saved; one without sizes is rewritten', async () => {
    const initScript = PERIODIC_BY_HAND;
    let file = '';
    const editor = await openEditor(chromium.browser, chromium.url, {
      initScript,
      host: ({ name }) => {
        if (name === 'save_file_dialog') return { value: '/d/sample.pmarch' };
        if (name === 'open_file_dialog') return { value: '/d/opened.pmarch' };
        if (name === 'load_flowchart') return { value: file };
        return { value: null };
      },
    });
    const tick = async () => {
      // Measurements that have come in are in the document by the time every node is shown.
      await canvasAtRest(editor.page);
      await editor.page.evaluate(() => (window as unknown as { __periodicTick(): void }).__periodicTick());
      await hostQuiet(editor);
    };
    // Nodes are shown once measured.
    const drawn = () => editor.page.locator('.react-flow__node').last().waitFor();
    try {
      await drawn();
      await editor.page.keyboard.press('Control+s');
      file = (await waitUntil(() => saved(editor.calls)[0], 'the first save')).args.data as string;
      expect(file).toContain('"measured"');

      await editor.page.getByRole('button', { name: 'Open' }).click();
      await waitUntil(() => (editor.titles.includes('opened.pmarch - Plotmarch') ? true : undefined), 'the open');
      await drawn();
      await tick();
      expect(saved(editor.calls)).toHaveLength(1);

      const unmeasured = JSON.parse(file) as { nodes: FlowNode[] };
      for (const node of unmeasured.nodes) delete node.measured;
      file = JSON.stringify(unmeasured);
      await editor.page.getByRole('button', { name: 'Open' }).click();
      await waitUntil(
        () => (editor.calls.filter((c) => c.name === 'load_flowchart').length === 2 ? true : undefined),
        'the reopen',
      );
      // Ticks until the measurements have arrived; once written the document is saved and stays so.
      await expect
        .poll(
          async () => {
            await tick();
            return saved(editor.calls).length;
          },
          { timeout: 15_000 },
        )
        .toBe(2);
      await tick();
      expect(saved(editor.calls)).toHaveLength(2);
      const rewrite = saved(editor.calls)[1];
      expect(rewrite.args.path).toBe('/d/opened.pmarch');
      expect(rewrite.args.data).toBe(saved(editor.calls)[0].args.data);
    } finally {
      await editor.close();
    }
  });

  it('stores the settings on first start in IndexedDB, with their types', async () => {
    const editor = await openEditor(chromium.browser, chromium.url, { waitForNodes: false });
    try {
      // The writes land once the start-up reads have answered; polled, since a busy machine is slow.
      const entries = () =>
        editor.page.evaluate(
          () =>
            new Promise<Record<string, unknown>>((resolve, reject) => {
              const req = indexedDB.open('PlotmarchSettings', 1);
              // Not created by the page yet: leave the creation to it.
              req.onupgradeneeded = () => req.transaction?.abort();
              req.onerror = () => resolve({});
              req.onsuccess = () => {
                const db = req.result;
                const store = db.transaction('settings', 'readonly').objectStore('settings');
                const all: Record<string, unknown> = {};
                const cursor = store.openCursor();
                cursor.onerror = () => reject(cursor.error);
                cursor.onsuccess = () => {
                  const c = cursor.result;
                  if (!c) {
                    db.close();
                    return resolve(all);
                  }
                  all[String(c.key)] = c.value;
                  c.continue();
                };
              };
            }),
        );
      await expect.poll(entries, { timeout: 10_000 }).toEqual({
        bgVariant: 'dots',
        bgGap: 20,
        bgSize: 1,
        handleStyle: 'solid-black',
        language: 'en',
        pngScale: 3,
        transparentBackground: false,
        theme: 'system',
      });
    } finally {
      await editor.close();
    }
  });
});
