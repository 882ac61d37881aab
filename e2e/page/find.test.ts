// Find over the canvas: typing selects and centres a match, Enter and Shift+Enter walk the matches,
// Escape closes.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { ORDER_HANDLING } from './charts';
import { openEditor, pageReady, usePageBrowser, mapNodeCount } from './harness';

const chromium = usePageBrowser();

const CHART = {
  nodes: [
    ...ORDER_HANDLING.nodes,
    { ...ORDER_HANDLING.nodes[1]!, id: 'far', data: { label: '远处的库存检查' }, position: { x: 2400, y: 1800 } },
  ],
  edges: ORDER_HANDLING.edges,
};

async function openChart() {
  const editor = await openEditor(chromium.browser, chromium.url, {
    host: ({ name }) =>
      name === 'open_file_dialog'
        ? { value: '/d/orders.pmarch' }
        : name === 'load_flowchart'
          ? { value: JSON.stringify(CHART) }
          : { value: null },
  });
  await pageReady(editor.page);
  await editor.page.getByRole('button', { name: 'Open', exact: true }).click();
  // Only nodes in view are drawn; the overview map draws every node once it has its size.
  await expect.poll(() => mapNodeCount(editor.page), { timeout: 20_000 }).toBe(CHART.nodes.length);
  return editor;
}

const selected = (page: Page) =>
  page
    .locator('.react-flow__node.selected, .react-flow__edge.selected')
    .evaluateAll((els) => els.map((e) => e.getAttribute('data-id')));

/** Whether the middle of the node is in the middle of the canvas, within a few pixels. */
async function centred(page: Page, id: string): Promise<boolean> {
  return page.evaluate((nodeId) => {
    const pane = document.querySelector('.react-flow')!.getBoundingClientRect();
    const node = document.querySelector(`.react-flow__node[data-id="${nodeId}"]`)?.getBoundingClientRect();
    if (!node) return false;
    const dx = node.left + node.width / 2 - (pane.left + pane.width / 2);
    const dy = node.top + node.height / 2 - (pane.top + pane.height / 2);
    return Math.abs(dx) < 3 && Math.abs(dy) < 3;
  }, id);
}

describe('Find', () => {
  it('Ctrl+F opens it; typing selects and centres the first match, Enter and Shift+Enter walk them, Escape closes', async () => {
    const editor = await openChart();
    const { page } = editor;
    try {
      await page.keyboard.press('Control+f');
      const field = page.locator('.pm-find-field');
      await expect.poll(() => field.evaluate((el) => el === document.activeElement)).toBe(true);
      const count = page.locator('.pm-find-count');

      // Case does not matter; nodes come before connections.
      await field.fill('ST');
      // "Check stock", "In stock?", "Notify customer of delay".
      await expect.poll(() => selected(page)).toEqual(['check']);
      await expect.poll(() => centred(page, 'check')).toBe(true);
      expect(await count.textContent()).toBe('1/3');
      await field.press('Enter');
      await expect.poll(() => selected(page)).toEqual(['stock']);
      await field.press('Enter');
      await expect.poll(() => selected(page)).toEqual(['notify']);
      await expect.poll(() => centred(page, 'notify')).toBe(true);
      await field.press('Enter');
      await expect.poll(() => selected(page)).toEqual(['check']);
      await field.press('Shift+Enter');
      await expect.poll(() => selected(page)).toEqual(['notify']);
      expect(await count.textContent()).toBe('3/3');

      // A connection label, and a Chinese one far outside the view, brought into the middle.
      await field.fill('yes');
      await expect.poll(() => selected(page)).toEqual(['qz-edge__stock-pack']);
      await field.fill('库存');
      await expect.poll(() => selected(page)).toEqual(['far']);
      await expect.poll(() => centred(page, 'far')).toBe(true);

      await field.fill('nothing like it');
      expect(await count.textContent()).toBe('No match');

      await field.press('Escape');
      await expect.poll(() => page.locator('.pm-find').count()).toBe(0);
      // Nothing was edited: finding is not a step of the history.
      expect(await page.getByRole('button', { name: 'Undo', exact: true }).isDisabled()).toBe(true);
    } finally {
      await editor.close();
    }
  });
});
