// The right-click menu, select-all and the clipboard of several nodes on the built page.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode } from '../../editor/model/records';
import { openEditor, pageReady, savedDocument, usePageBrowser, type EditorPage, clickNodeCorner } from './harness';

const chromium = usePageBrowser();

const nodeSel = (id: string) => `.react-flow__node[data-id="${id}"]`;

async function open(): Promise<EditorPage & { saved(): Promise<{ nodes: FlowNode[]; edges: FlowEdge[] }> }> {
  const editor = await openEditor(chromium.browser, chromium.url, {
    host: ({ name }) => (name === 'save_file_dialog' ? { value: '/tmp/menu.pmarch' } : { value: null }),
  });
  // The start-up fit has run once every node is drawn inside the canvas.
  await pageReady(editor.page);
  return { ...editor, saved: () => savedDocument(editor) };
}

/** Each item of the open menu: its text, its key, and whether it can be chosen. */
function menuItems(page: Page): Promise<[string, string, boolean][]> {
  return page
    .locator('.pm-context-menu [role="menuitem"]')
    .evaluateAll((els) =>
      els.map((e): [string, string, boolean] => [
        e.querySelector('.pm-context-label')?.textContent ?? '',
        e.querySelector('.pm-context-key')?.textContent ?? '',
        !(e as HTMLButtonElement).disabled,
      ]),
    );
}

/** A point of the canvas area where nothing but the empty canvas is, away from the window's edges. */
async function blankSpot(page: Page): Promise<{ x: number; y: number }> {
  const spot = await page.evaluate(() => {
    const pane = document.querySelector('.react-flow__pane')!.getBoundingClientRect();
    for (let fy = 0.5; fy < 0.95; fy += 0.05) {
      for (let fx = 0.3; fx < 0.8; fx += 0.05) {
        const x = Math.round(pane.left + pane.width * fx);
        const y = Math.round(pane.top + pane.height * fy);
        if (document.elementFromPoint(x, y)?.classList.contains('react-flow__pane')) return { x, y };
      }
    }
    return null;
  });
  if (!spot) throw new Error('no empty spot on the canvas');
  return spot;
}

const selectedIds = (page: Page, kind: 'node' | 'edge') =>
  page.locator(`.react-flow__${kind}.selected`).evaluateAll((els) => els.map((e) => e.getAttribute('data-id')));

describe('the right-click menu', () => {
  const itemMenus = {
    en: [
      ['Cut', 'Ctrl+X', true],
      ['Copy', 'Ctrl+C', true],
      ['Copy as Image', 'Ctrl+Shift+C', true],
      ['Paste', 'Ctrl+V', false],
      ['Duplicate', 'Ctrl+D', true],
      ['Delete', 'Delete', true],
      ['Copy as Mermaid', '', true],
    ],
    zh: [
      ['剪切', 'Ctrl+X', true],
      ['复制', 'Ctrl+C', true],
      ['复制为图片', 'Ctrl+Shift+C', true],
      ['粘贴', 'Ctrl+V', false],
      ['创建副本', 'Ctrl+D', true],
      ['删除', 'Delete', true],
      ['复制为 Mermaid', '', true],
    ],
  };
  const canvasMenus = {
    en: [
      ['Paste', 'Ctrl+V', false],
      ['New Start Here', '', true],
      ['New Node Here', '', true],
      ['New Decision Here', '', true],
      ['New End Here', '', true],
      ['New Input/Output Here', '', true],
      ['New Document Here', '', true],
      ['New Subprocess Here', '', true],
      ['New Preparation Here', '', true],
      ['New Database Here', '', true],
      ['Select All', 'Ctrl+A', true],
      ['Copy as Image', 'Ctrl+Shift+C', true],
      ['Fit View', '', true],
      ['Copy as Mermaid', '', true],
      ['Export Mermaid', '', true],
      ['Save As…', 'Ctrl+Shift+S', true],
      ['Print…', 'Ctrl+P', true],
      ['Reload', '', false],
      ['Keyboard Shortcuts', 'F1', true],
    ],
    zh: [
      ['粘贴', 'Ctrl+V', false],
      ['在此新建开始', '', true],
      ['在此新建节点', '', true],
      ['在此新建判断', '', true],
      ['在此新建结束', '', true],
      ['在此新建输入/输出', '', true],
      ['在此新建文档', '', true],
      ['在此新建子流程', '', true],
      ['在此新建准备', '', true],
      ['在此新建数据库', '', true],
      ['全选', 'Ctrl+A', true],
      ['复制为图片', 'Ctrl+Shift+C', true],
      ['适应视图', '', true],
      ['复制为 Mermaid', '', true],
      ['导出 Mermaid', '', true],
      ['另存为…', 'Ctrl+Shift+S', true],
      ['打印…', 'Ctrl+P', true],
      ['重新载入', '', false],
      ['键盘快捷键', 'F1', true],
    ],
  };

  it.each(['en', 'zh'] as const)(
    'lists its items with their keys, on an item and on the canvas (%s)',
    async (language) => {
      const editor = await open();
      const { page } = editor;
      try {
        if (language === 'zh') await page.getByRole('button', { name: '中文' }).click();
        const menu = page.locator('.pm-context-menu');
        // A right-click on a node that is not selected selects it alone.
        // The toolbar covers the middle of the Start node.
        await clickNodeCorner(page, '1');
        await page.locator(`${nodeSel('2')} .plotmarch-node-text`).click({ button: 'right' });
        await menu.waitFor();
        expect(await menuItems(page)).toEqual(itemMenus[language]);
        expect(await selectedIds(page, 'node')).toEqual(['2']);
        await page.keyboard.press('Escape');
        await menu.waitFor({ state: 'detached' });

        const spot = await blankSpot(page);
        await page.mouse.click(spot.x, spot.y, { button: 'right' });
        await menu.waitFor();
        expect(await menuItems(page)).toEqual(canvasMenus[language]);
        // A press elsewhere closes it without doing anything.
        await page.locator('.pm-version').click();
        await menu.waitFor({ state: 'detached' });
        expect(await page.locator('.react-flow__node').count()).toBe(4);
      } finally {
        await editor.close();
      }
    },
  );

  it('New Node Here centres the node on the pointer, on the grid, selected; a wheel turn closes the menu', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      const menu = page.locator('.pm-context-menu');
      const spot = await blankSpot(page);
      await page.mouse.click(spot.x, spot.y, { button: 'right' });
      await menu.waitFor();
      await page.mouse.wheel(0, 100);
      await menu.waitFor({ state: 'detached' });
      await page.mouse.click(spot.x, spot.y, { button: 'right' });
      // The pointer's canvas position, from the view as it is when the menu opens.
      const expected = await page.evaluate(({ x, y }) => {
        const pane = document.querySelector('.react-flow__pane')!.getBoundingClientRect();
        const style = (document.querySelector('.react-flow__viewport') as HTMLElement).style.transform;
        const m = /translate\((-?[\d.e-]+)px, (-?[\d.e-]+)px\) scale\(([\d.e-]+)\)/.exec(style)!;
        const [tx, ty, zoom] = [Number(m[1]), Number(m[2]), Number(m[3])];
        const snap = (v: number) => Math.round(v / 20) * 20;
        // The new step is 150 × 48 before it is measured; its centre goes to the pointer.
        return { x: snap((x - pane.left - tx) / zoom - 75), y: snap((y - pane.top - ty) / zoom - 24) };
      }, spot);
      await page.getByRole('menuitem', { name: 'New Node Here' }).click();
      await menu.waitFor({ state: 'detached' });
      const doc = await editor.saved();
      expect(doc.nodes.at(-1)).toMatchObject({ id: 'node-5', data: { label: 'Node 5' }, position: expected });
      expect(doc.nodes.at(-1)).not.toHaveProperty('type');
      expect(await selectedIds(page, 'node')).toEqual(['node-5']);
    } finally {
      await editor.close();
    }
  });

  it('Save As… from the menu asks for a new name even for a titled document, and the window follows the new file', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await editor.saved();
      const dialogs = () => editor.calls.filter((c) => c.name === 'save_file_dialog').length;
      expect(dialogs()).toBe(1);
      editor.setHost(({ name }) => (name === 'save_file_dialog' ? { value: '/tmp/other.pmarch' } : { value: null }));
      const spot = await blankSpot(page);
      await page.mouse.click(spot.x, spot.y, { button: 'right' });
      await page.getByRole('menuitem', { name: 'Save As…' }).click();
      await expect.poll(dialogs).toBe(2);
      await expect.poll(() => editor.calls.at(-1)?.args.path).toBe('/tmp/other.pmarch');
      await expect.poll(() => editor.titles.at(-1)).toContain('other.pmarch');
      // A later Save writes to the new file without asking.
      await page.keyboard.press('Control+s');
      await expect.poll(() => editor.calls.filter((c) => c.name === 'save_flowchart').length).toBe(3);
      expect(editor.calls.filter((c) => c.name === 'save_flowchart').at(-1)!.args.path).toBe('/tmp/other.pmarch');
      expect(dialogs()).toBe(2);
    } finally {
      await editor.close();
    }
  });

  it('Cut and Paste (by keyboard) from the menu move a node with its new id; Delete removes a connection', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await page.locator(`${nodeSel('4')} .plotmarch-node-text`).click({ button: 'right' });
      await page.getByRole('menuitem', { name: 'Cut' }).click();
      await expect.poll(() => page.locator('.react-flow__node').count()).toBe(3);
      const spot = await blankSpot(page);
      const at = await page.evaluate(({ x, y }) => {
        const pane = document.querySelector('.react-flow__pane')!.getBoundingClientRect();
        const style = (document.querySelector('.react-flow__viewport') as HTMLElement).style.transform;
        const m = /translate\((-?[\d.e-]+)px, (-?[\d.e-]+)px\) scale\(([\d.e-]+)\)/.exec(style)!;
        return { x: (x - pane.left - Number(m[1])) / Number(m[3]), y: (y - pane.top - Number(m[2])) / Number(m[3]) };
      }, spot);
      await page.mouse.click(spot.x, spot.y, { button: 'right' });
      // Chosen by keyboard: the first item that can be chosen, then Enter.
      await page.locator('.pm-context-menu').waitFor();
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await expect.poll(() => page.locator('.react-flow__node').count()).toBe(4);
      await page
        .locator('.react-flow__edge[data-id="e1-2"] .react-flow__edge-interaction')
        .click({ button: 'right', force: true });
      await page.getByRole('menuitem', { name: 'Delete' }).click();
      const doc = await editor.saved();
      expect(doc.nodes.map((n) => n.id)).toEqual(['1', '2', '3', 'node-5']);
      // Pasted from the menu: centred on where it was opened, on the grid.
      const { width, height } = doc.nodes[3].measured as { width: number; height: number };
      const snap = (v: number) => Math.round(v / 20) * 20;
      expect(doc.nodes[3].position).toEqual({ x: snap(at.x - width / 2), y: snap(at.y - height / 2) });
      // Node 4's connection went with it.
      expect(doc.edges.map((e) => e.id)).toEqual(['e1-3']);
    } finally {
      await editor.close();
    }
  });

  it('a right-click in a text field leaves the field its own menu', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await page.locator(nodeSel('4')).click();
      const prevented = await page.evaluateHandle(() => {
        const seen: boolean[] = [];
        window.addEventListener('contextmenu', (e) => seen.push(e.defaultPrevented));
        return seen;
      });
      await page.locator('.pm-side-panel textarea').first().click({ button: 'right' });
      await page.locator(nodeSel('4')).dblclick();
      await page.locator(`${nodeSel('4')} textarea`).click({ button: 'right' });
      await expect.poll(() => prevented.evaluate((seen) => seen)).toEqual([false, false]);
      expect(await page.locator('.pm-context-menu').count()).toBe(0);
    } finally {
      await editor.close();
    }
  });
});

describe('keys on the whole diagram', () => {
  it('Ctrl+A selects every node and connection, and Delete then empties the diagram', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await page.locator(nodeSel('2')).click();
      await page.keyboard.press('Control+a');
      await expect.poll(() => selectedIds(page, 'node')).toEqual(['1', '2', '3', '4']);
      expect(await selectedIds(page, 'edge')).toEqual(['e1-2', 'e1-3', 'e3-4']);
      await page.keyboard.press('Delete');
      await expect.poll(() => page.locator('.react-flow__node').count()).toBe(0);
      expect(await editor.saved()).toEqual({ nodes: [], edges: [] });
    } finally {
      await editor.close();
    }
  });

  it('two nodes copied and pasted keep the connection between them and become the selection; Ctrl+D duplicates', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await clickNodeCorner(page, '1');
      await page.keyboard.down('Control');
      await page.locator(`${nodeSel('3')} .plotmarch-node-text`).click();
      await page.keyboard.up('Control');
      await page.keyboard.press('Control+c');
      await page.keyboard.press('Control+v');
      await expect.poll(() => selectedIds(page, 'node')).toEqual(['node-5', 'node-6']);
      await page.keyboard.press('Control+d');
      await expect.poll(() => selectedIds(page, 'node')).toEqual(['node-7', 'node-8']);
      const doc = await editor.saved();
      // Ctrl+V pastes at the pointer (over node 3), Ctrl+D 40 px on from the pasted copies; the copies
      // keep their places relative to each other and land on no other node's place.
      const at = (i: number) => doc.nodes[i]!.position;
      expect(doc.nodes.slice(4).map((n) => [n.id, n.type])).toEqual([
        ['node-5', 'input'],
        ['node-6', 'condition'],
        ['node-7', 'input'],
        ['node-8', 'condition'],
      ]);
      expect({ x: at(5).x - at(4).x, y: at(5).y - at(4).y }).toEqual({ x: at(2).x - at(0).x, y: at(2).y - at(0).y });
      expect(at(6)).toEqual({ x: at(4).x + 40, y: at(4).y + 40 });
      expect(at(7)).toEqual({ x: at(5).x + 40, y: at(5).y + 40 });
      expect(new Set(doc.nodes.map((n) => `${n.position.x},${n.position.y}`)).size).toBe(8);
      expect(doc.edges.slice(3).map((e) => [e.id, e.source, e.target, e.label])).toEqual([
        ['qz-edge__node-5-node-6', 'node-5', 'node-6', 'branch'],
        ['qz-edge__node-7-node-8', 'node-7', 'node-8', 'branch'],
      ]);
      expect(doc.nodes.slice(0, 4).every((n) => n.selected !== true)).toBe(true);
    } finally {
      await editor.close();
    }
  });

  it('Ctrl+V in a node label being edited types the text, even with a node copied', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await page.locator(nodeSel('4')).click();
      await page.keyboard.press('Control+c');
      await page.locator(nodeSel('2')).dblclick();
      const field = page.locator(`${nodeSel('2')} textarea`);
      await field.fill('ab');
      await page.keyboard.press('Control+a');
      await page.keyboard.press('Control+c');
      await page.keyboard.press('End');
      await page.keyboard.press('Control+v');
      await expect.poll(() => field.inputValue()).toBe('abab');
      await page.keyboard.press('Enter');
      const doc = await editor.saved();
      expect(doc.nodes.map((n) => n.id)).toEqual(['1', '2', '3', '4']);
      expect(doc.nodes[1].data?.label).toBe('abab');
    } finally {
      await editor.close();
    }
  });
});
