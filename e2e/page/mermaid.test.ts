// Mermaid flowcharts through the page: Open of a .mmd file, paste of flowchart text, Export Mermaid.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { canvasAtRest, clickNodeCorner, openEditor, usePageBrowser, type HostScript } from './harness';

const chromium = usePageBrowser();

const CHART = [
  'flowchart TD',
  '  A([Begin]) --> B{Ready?}',
  '  B -->|Yes| C[Build it]',
  '  B -->|No| D[Wait]',
  '  D --> B',
  '  C --> E([Done])',
  '  subgraph work [Work]',
  '    C',
  '  end',
  '',
].join('\n');

const labels = (page: Page) => page.locator('.react-flow__node').allInnerTexts();

/** Every drawn node lies inside the canvas. */
async function allInView(page: Page): Promise<boolean> {
  const pane = (await page.locator('.react-flow').boundingBox())!;
  for (const node of await page.locator('.react-flow__node').all()) {
    const box = await node.boundingBox();
    if (!box) return false;
    if (box.x < pane.x || box.y < pane.y || box.x + box.width > pane.x + pane.width) return false;
    if (box.y + box.height > pane.y + pane.height) return false;
  }
  return true;
}

async function openMermaid(text: string, more: HostScript = () => ({ value: null })) {
  const editor = await openEditor(chromium.browser, chromium.url, {
    host: (call) => {
      if (call.name === 'open_file_dialog') return { value: '/d/chart.mmd' };
      if (call.name === 'load_flowchart') return { value: text };
      return more(call);
    },
  });
  await editor.page.getByRole('button', { name: 'Open' }).click();
  await expect.poll(() => editor.page.locator('.react-flow__node').count(), { timeout: 15_000 }).toBe(5);
  return editor;
}

describe('a Mermaid file', () => {
  it('opens through Open as an untitled chart, laid out and fitted; Save asks for a name', async () => {
    const editor = await openMermaid(CHART);
    const { page } = editor;
    try {
      const open = editor.calls.find((c) => c.name === 'open_file_dialog')!;
      expect(open.args.filters).toEqual([
        { name: 'Plotmarch (*.pmarch)', extensions: ['pmarch'] },
        { name: 'Mermaid (*.mmd, *.mermaid)', extensions: ['mmd', 'mermaid'] },
      ]);
      await expect.poll(() => editor.titles.at(-1)).toMatch(/^\*?未命名/);
      expect((await labels(page)).sort()).toEqual(['Begin', 'Build it', 'Done', 'Ready?', 'Wait']);
      await expect.poll(() => page.locator('.react-flow__edge').count()).toBe(5);
      await canvasAtRest(page);
      await expect.poll(() => allInView(page), { timeout: 10_000 }).toBe(true);
      // Laid out top to bottom: Begin above the decision, Done below what it follows.
      const y = async (text: string) => (await page.locator('.react-flow__node', { hasText: text }).boundingBox())!.y;
      expect(await y('Begin')).toBeLessThan(await y('Ready?'));
      expect(await y('Build it')).toBeLessThan(await y('Done'));
      await expect.poll(() => page.locator('.pm-status, [class*=status]').first().innerText()).toContain('subgraphs');

      await page.getByRole('button', { name: 'Save', exact: true }).click();
      await expect.poll(() => editor.calls.some((c) => c.name === 'save_file_dialog')).toBe(true);
      expect(editor.calls.some((c) => c.name === 'save_flowchart')).toBe(false);
    } finally {
      await editor.close();
    }
  });

  it('exported through Export Mermaid, re-opens to the same chart', async () => {
    let written = '';
    const editor = await openMermaid(CHART, (call) => {
      if (call.name === 'save_image_dialog') return { value: '/out/again.mmd' };
      if (call.name === 'save_text_file') written = String(call.args.content);
      return { value: null };
    });
    try {
      const { page } = editor;
      await canvasAtRest(page);
      const before = await page.evaluate(() =>
        [...document.querySelectorAll('.react-flow__node')].map((n) => {
          const r = n.getBoundingClientRect();
          return [n.textContent, Math.round(r.x), Math.round(r.y)];
        }),
      );
      await page.getByRole('button', { name: 'Export Mermaid' }).click();
      await expect.poll(() => written).not.toBe('');
      const dialog = editor.calls.find((c) => c.name === 'save_image_dialog')!;
      expect(dialog.args).toMatchObject({ filterName: 'Mermaid', extensions: ['mmd', 'mermaid'] });
      expect(written).toMatch(/^flowchart TD\n/);
      expect(written).toContain('subgraph work [Work]');

      const again = await openMermaid(written);
      try {
        await canvasAtRest(again.page);
        // Our own comment block puts every node back where it was; the view is fitted the same way.
        await expect
          .poll(() =>
            again.page.evaluate(() =>
              [...document.querySelectorAll('.react-flow__node')].map((n) => {
                const r = n.getBoundingClientRect();
                return [n.textContent, Math.round(r.x), Math.round(r.y)];
              }),
            ),
          )
          .toEqual(before);
      } finally {
        await again.close();
      }
    } finally {
      await editor.close();
    }
  });
});

describe('pasting Mermaid text onto the canvas', () => {
  it('adds the nodes selected beside the chart; one undo removes them', async () => {
    const editor = await openEditor(chromium.browser, chromium.url);
    const { page } = editor;
    try {
      await expect.poll(() => page.locator('.react-flow__node').count()).toBe(4);
      await canvasAtRest(page);
      await page.evaluate((text) => {
        const data = new DataTransfer();
        data.setData('text/plain', text);
        document.body.dispatchEvent(
          new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
        );
      }, 'flowchart TD\n  P[Pasted one] --> Q{Pasted two}');
      await expect.poll(() => page.locator('.react-flow__node').count(), { timeout: 15_000 }).toBe(6);
      await expect
        .poll(() => page.locator('.react-flow__node.selected').allInnerTexts())
        .toEqual(['Pasted one', 'Pasted two']);
      await expect.poll(() => page.locator('.react-flow__edge').count()).toBe(4);
      await page.keyboard.press('Control+z');
      await expect.poll(() => page.locator('.react-flow__node').count()).toBe(4);
      await expect.poll(() => page.locator('.react-flow__edge').count()).toBe(3);
    } finally {
      await editor.close();
    }
  });

  it('leaves text typed into a field alone', async () => {
    const editor = await openEditor(chromium.browser, chromium.url);
    const { page } = editor;
    try {
      await canvasAtRest(page);
      await clickNodeCorner(page, '2');
      const field = page
        .locator('.pm-side-panel input:not([type]), .pm-side-panel input[type=text], .pm-side-panel textarea')
        .first();
      await field.focus();
      await field.evaluate((el) => {
        const data = new DataTransfer();
        data.setData('text/plain', 'flowchart TD\n  Z[Not here]');
        el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      });
      // A paste on the canvas after it goes the same way: once its node is there, the field's paste
      // would have added one too.
      await page.evaluate(() => {
        const data = new DataTransfer();
        data.setData('text/plain', 'flowchart TD\n  Y[On the canvas]');
        document.body.dispatchEvent(
          new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
        );
      });
      await expect.poll(() => page.locator('.react-flow__node').count(), { timeout: 15_000 }).toBe(5);
      expect(await page.locator('.react-flow__node').allInnerTexts()).toContain('On the canvas');
      expect(await page.locator('.react-flow__node').allInnerTexts()).not.toContain('Not here');
    } finally {
      await editor.close();
    }
  });
});
