import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import {
  clickNodeCorner,
  hostQuiet,
  savedDocument,
  usePageBrowser,
  type EditorPage,
  type HostScript,
  mapNodeCount,
} from './harness';

interface SavedNode {
  id: string;
  position: { x: number; y: number };
  type?: string;
  data: Record<string, unknown>;
}
interface SavedEdge {
  id: string;
  type?: string;
  data?: Record<string, unknown>;
  animated?: boolean;
  label?: string;
}

// Saves go to a fixed path, so every Save hands the whole document to the host, where the test reads it.
/** The toolbar's action buttons, left to right, in English. */
const ACTION_CAPTIONS = ['New', 'Save', 'Open', 'Layout', 'SVG', 'PNG', 'Export Mermaid', 'Undo', 'Redo'];

const savingHost: HostScript = ({ name }) =>
  name === 'save_file_dialog' ? { value: '/home/u/flow.pmarch' } : { value: null };

describe('editor shell', () => {
  const chromium = usePageBrowser();
  let editor: EditorPage | undefined;
  async function open(host: HostScript = savingHost): Promise<Page> {
    editor = await chromium.open({ host });
    return editor.page;
  }

  /** Presses Save and returns the document the host was asked to write. */
  const savedByButton = () => savedDocument<{ nodes: SavedNode[]; edges: SavedEdge[] }>(editor!, { by: 'button' });

  const panel = (page: Page) => page.locator('.pm-side-panel');
  const toolbar = (page: Page) => page.locator('.plotmarch-toolbar');

  describe('toolbar', () => {
    it('switching the language redraws panel and toolbar at once; fixed captions stay', async () => {
      const page = await open();
      const captions = () => toolbar(page).locator('.pm-create-caption').allTextContents();
      const tooltips = () =>
        toolbar(page)
          .locator('.pm-create-button')
          .evaluateAll((els) => els.map((e) => e.getAttribute('title')));
      const actions = () => toolbar(page).locator('.pm-action-button').allTextContents();

      expect(await captions()).toEqual(['Start', 'Node', 'Decision', 'End', 'Shapes']);
      expect(await actions()).toEqual(ACTION_CAPTIONS);
      await expect.poll(() => panel(page).locator('h3').textContent()).toBe('Background');

      await panel(page).getByRole('button', { name: '中文' }).click();
      expect(await panel(page).locator('h3').textContent()).toBe('背景');
      expect(await captions()).toEqual(['开始', '节点', '判断', '结束', '形状']);
      expect(await tooltips()).toEqual(['开始', '节点', '判断 (D)', '结束', '形状']);
      expect(await actions()).toEqual(['新建', '保存', '打开', '布局', 'SVG', 'PNG', '导出 Mermaid', '撤销', '重做']);
      expect(await toolbar(page).locator('.pm-toolbar-about').textContent()).toBe('关于我们');
      expect(await toolbar(page).locator('.pm-version').textContent()).toBe('v1.1.0');
      expect(await panel(page).locator('.pm-language-caption').allTextContents()).toEqual(['English', '中文']);
      expect(await panel(page).locator('.pm-panel-about').textContent()).toBe('关于我们');

      await panel(page).getByRole('button', { name: 'English' }).click();
      expect(await captions()).toEqual(['Start', 'Node', 'Decision', 'End', 'Shapes']);
      expect(await panel(page).locator('h3').textContent()).toBe('Background');
    });

    it('creation buttons add node-5, node-6 and node-7 of the right kinds', async () => {
      const page = await open();
      for (const name of ['Start', 'Node', 'End']) await toolbar(page).getByTitle(name, { exact: true }).click();
      // Only nodes in view are drawn; the overview map shows every node once measured.
      await expect.poll(() => mapNodeCount(page)).toBe(7);
      const doc = await savedByButton();
      expect(doc.nodes.slice(4).map((n) => [n.id, n.type, n.data.label])).toEqual([
        ['node-5', 'input', 'Start 5'],
        ['node-6', undefined, 'Node 6'],
        ['node-7', 'output', 'End 7'],
      ]);
      await page.locator('.react-flow__controls-fitview').click();
      await expect.poll(() => page.locator('.react-flow__node[data-id="node-6"]').textContent()).toContain('Node 6');
    });

    it('Layout, SVG and PNG start their commands', async () => {
      const page = await open();
      const before = (await savedByButton()).nodes.map((n) => n.position);
      await toolbar(page).getByRole('button', { name: 'Layout' }).click();
      await expect
        .poll(async () => JSON.stringify((await savedByButton()).nodes.map((n) => n.position)))
        .not.toBe(JSON.stringify(before));
      await toolbar(page).getByRole('button', { name: 'SVG' }).click();
      await expect.poll(() => editor!.calls.map((c) => c.name)).toContain('save_image_dialog');
      await toolbar(page).getByRole('button', { name: 'PNG' }).click();
      // Drawing the 3x bitmap takes a while on a busy machine.
      await expect
        .poll(() => editor!.calls.filter((c) => c.name === 'save_image_dialog').length, { timeout: 10_000 })
        .toBe(2);
      // The overlays come back after a cancelled export.
      await expect.poll(() => toolbar(page).isVisible()).toBe(true);
    });

    it('the action row wraps onto a further line in a narrow window, order kept', async () => {
      const page = await open();
      const tops = () =>
        toolbar(page)
          .locator('.pm-action-button')
          .evaluateAll((els) => els.map((e) => Math.round(e.getBoundingClientRect().top)));
      const wide = await tops();
      expect(new Set(wide).size).toBe(1);
      await page.setViewportSize({ width: 480, height: 800 });
      await expect.poll(async () => new Set(await tops()).size).toBeGreaterThan(1);
      const narrow = await tops();
      expect([...narrow].sort((a, b) => a - b)).toEqual(narrow);
      expect(await toolbar(page).locator('.pm-action-button').allTextContents()).toEqual(ACTION_CAPTIONS);
    });
  });

  describe('About links', () => {
    it.each([
      ['toolbar', '.pm-toolbar-about'],
      ['panel foot', '.pm-panel-about'],
    ])('the %s link asks the host once per click and the page stays', async (_where, selector) => {
      const page = await open(({ name }) =>
        name === 'open_url' ? { error: 'Failed to open URL: no handler' } : { value: null },
      );
      const dialogs: string[] = [];
      page.on('dialog', (d) => {
        dialogs.push(d.message());
        void d.dismiss();
      });
      const url = page.url();
      await page.locator(selector).click();
      await page.locator(selector).click();
      await expect.poll(() => editor!.calls.filter((c) => c.name === 'open_url').length).toBe(2);
      const calls = editor!.calls.filter((c) => c.name === 'open_url');
      expect(calls[0]!.args).toEqual({ url: 'https://plotmarch.app/' });
      expect(calls[1]!.args).toEqual(calls[0]!.args);
      expect(page.url()).toBe(url);
      expect(dialogs).toEqual([]);
      // A middle click is the link's own navigation too: no second window, no request.
      await page.locator(selector).click({ button: 'middle' });
      // A window the browser opened would announce itself; nothing marks one that never opens, so this
      // check is bounded in time. A request would be sent while the click is handled.
      const opened = await editor!.context.waitForEvent('page', { timeout: 1000 }).then(
        () => true,
        () => false,
      );
      expect(opened).toBe(false);
      await hostQuiet(editor!);
      expect(editor!.context.pages()).toHaveLength(1);
      expect(editor!.calls.filter((c) => c.name === 'open_url')).toHaveLength(2);
    });
  });

  describe('side panel', () => {
    it('toggling widens the canvas area by the panel width and back', async () => {
      const page = await open();
      const width = (sel: string) => page.locator(sel).evaluate((e) => e.getBoundingClientRect().width);
      const toggle = page.locator('.pm-panel-toggle');
      const canvasOpen = await width('.pm-canvas-area');
      const panelWidth = await width('.pm-side-panel');
      expect(panelWidth).toBe(221); // 220 and the 1 px left border
      expect(await toggle.textContent()).toBe('›');

      await toggle.click();
      expect(await toggle.textContent()).toBe('‹');
      expect(await page.locator('.pm-side-panel').count()).toBe(0);
      expect(await width('.pm-canvas-area')).toBe(canvasOpen + panelWidth);
      const box = await toggle.boundingBox();
      expect(box).toMatchObject({ x: 1200 - 24, width: 24, height: 64, y: (800 - 64) / 2 });

      await toggle.click();
      expect(await toggle.textContent()).toBe('›');
      expect(await width('.pm-canvas-area')).toBe(canvasOpen);
    });

    it('keeps edited values when closed and reopened', async () => {
      const page = await open();
      await panel(page).getByLabel('Export Watermark').uncheck();
      await page.locator('.pm-panel-toggle').click();
      await page.locator('.pm-panel-toggle').click();
      expect(await panel(page).getByLabel('Export Watermark').isChecked()).toBe(false);
    });
  });

  describe('status message', () => {
    it('lives 3 s; a different text restarts the period, the same text does not extend it', async () => {
      const page = await open();
      // Installed a little earlier than the pause, so a slow machine cannot run past the paused time.
      await editor!.context.clock.install({ time: new Date(2026, 2, 14, 9, 30, 0) });
      await page.clock.pauseAt(new Date(2026, 2, 14, 9, 30, 5));
      const status = page.locator('.pm-status');
      const save = async () => {
        const n = editor!.calls.filter((c) => c.name === 'save_flowchart').length;
        await page.locator('.pm-action-save').click();
        await expect.poll(() => editor!.calls.filter((c) => c.name === 'save_flowchart').length).toBe(n + 1);
      };

      await save();
      await expect.poll(() => status.textContent()).toBe('Saved flow.pmarch (09:30:05)');
      const box = await status.boundingBox();
      expect(Math.round(box!.y + box!.height)).toBe(800 - 24);
      expect(Math.round(box!.x + box!.width / 2)).toBe(600);

      // The same text 1 s in: its life still ends 3 s after it first appeared.
      await page.clock.runFor(500);
      await save();
      await page.clock.runFor(2400);
      expect(await status.count()).toBe(1);
      await page.clock.runFor(200);
      await expect.poll(() => status.count()).toBe(0);

      // A different text (a later second) replaces the message and gets a full 3 s from then.
      await save();
      await expect.poll(() => status.textContent()).toBe('Saved flow.pmarch (09:30:08)');
      await page.clock.runFor(2000);
      await save();
      await expect.poll(() => status.textContent()).toBe('Saved flow.pmarch (09:30:10)');
      await page.clock.runFor(2500);
      expect(await status.textContent()).toBe('Saved flow.pmarch (09:30:10)');
      await page.clock.runFor(600);
      await expect.poll(() => status.count()).toBe(0);
    });
  });

  describe('properties panel', () => {
    it('shows the canvas settings; the pattern "none" hides the sliders and keeps their values', async () => {
      const page = await open();
      const p = panel(page);
      const pattern = p.locator('select');
      expect(await pattern.inputValue()).toBe('dots');
      expect(await p.locator('.pm-slider-value').allTextContents()).toEqual(['20px', '1']);
      await p.locator('input[type="range"]').first().fill('35');
      expect(await p.locator('.pm-slider-value').first().textContent()).toBe('35px');
      await pattern.selectOption('none');
      expect(await p.locator('input[type="range"]').count()).toBe(0);
      await pattern.selectOption('dots');
      expect(await p.locator('input[type="range"]').first().inputValue()).toBe('35');

      const pressed = () =>
        p.locator('.pm-choice').evaluateAll((els) => els.map((e) => e.getAttribute('aria-pressed')));
      // Handle style, language, theme (System), PNG scale (3× by default).
      const theme = ['true', 'false', 'false'];
      expect(await pressed()).toEqual(['true', 'false', 'false', 'true', 'false', ...theme, 'false', 'false', 'true']);
      await p.getByRole('button', { name: 'Hollow Black' }).click();
      expect(await pressed()).toEqual(['false', 'true', 'false', 'true', 'false', ...theme, 'false', 'false', 'true']);
      await p.getByRole('button', { name: '2×' }).click();
      expect(await pressed()).toEqual(['false', 'true', 'false', 'true', 'false', ...theme, 'false', 'true', 'false']);

      const watermark = p.getByLabel('Export Watermark');
      expect(await watermark.isChecked()).toBe(true);
      await watermark.click();
      expect(await watermark.isChecked()).toBe(false);
    });

    it('shows the fields two selected nodes share, mixed ones empty', async () => {
      const page = await open();
      await page.locator('.react-flow__node[data-id="2"]').click();
      expect(await panel(page).locator('h3').textContent()).toBe('Node Properties');
      await page.locator('.react-flow__node[data-id="3"]').click({ modifiers: ['Control'] });
      await expect.poll(() => panel(page).locator('.pm-ident').textContent()).toBe('Process, Decision');
      expect(await panel(page).locator('h3').textContent()).toBe('Node Properties');
      // A rectangle and a diamond: the shape is mixed; both borders are solid.
      const [shape, border] = [panel(page).locator('select').nth(0), panel(page).locator('select').nth(1)];
      expect(await shape.inputValue()).toBe('');
      expect(await border.inputValue()).toBe('solid');
      await border.selectOption('dashed');
      const doc = await savedByButton();
      expect(doc.nodes.map((n) => n.data.borderStyle)).toEqual(['solid', 'dashed', 'dashed', 'solid']);
    });

    it('edits a node: every keystroke relabels it, the shape switch round trip keeps the branch labels', async () => {
      const page = await open();
      // The toolbar's action row covers the middle of the Start node.
      await clickNodeCorner(page, '1');
      const p = panel(page);
      // Ids are nowhere in the interface.
      expect(await p.locator('.pm-ident').count()).toBe(0);
      const label = p.locator('textarea');
      expect(await label.inputValue()).toBe('Start');
      await label.press('End');
      for (const [key, shown] of [
        ['X', 'StartX'],
        ['Y', 'StartXY'],
        ['Backspace', 'StartX'],
      ]) {
        await label.press(key!);
        await expect.poll(() => page.locator('.react-flow__node[data-id="1"]').textContent()).toContain(shown);
      }

      const [shape, border] = [p.locator('select').nth(0), p.locator('select').nth(1)];
      expect(await shape.inputValue()).toBe('rectangle');
      expect(await border.inputValue()).toBe('solid');
      await shape.selectOption('diamond');
      let node = (await savedByButton()).nodes[0]!;
      expect(node.type).toBe('condition');
      expect(node.data).toMatchObject({ label: 'StartX', condition: '', yesLabel: 'Yes', noLabel: 'No' });
      await expect
        .poll(() => page.locator('.react-flow__node[data-id="1"]').getAttribute('class'))
        .toContain('condition');

      await shape.selectOption('rectangle');
      await border.selectOption('dashed');
      node = (await savedByButton()).nodes[0]!;
      expect(node.type).toBe('default');
      expect(node.data).toMatchObject({ condition: '', yesLabel: 'Yes', noLabel: 'No', borderStyle: 'dashed' });
      expect(await shape.inputValue()).toBe('rectangle');
    });

    it.each<[string, (page: Page) => Promise<void>, { color: string; borderColor: string }, string[]]>([
      [
        'the default control',
        (pg) => pg.getByTitle('Default (Black border)').click(),
        { color: '', borderColor: '#333333' },
        ['Default (Black border)'],
      ],
      [
        'solid Emerald',
        (pg) => pg.getByTitle('Solid Emerald').click(),
        { color: '#10B981', borderColor: '#10B981' },
        ['Solid Emerald'],
      ],
      [
        'hollow Rose',
        (pg) => pg.getByTitle('Hollow Rose').click(),
        { color: '', borderColor: '#E11D48' },
        ['Hollow Rose'],
      ],
      [
        'a picked lower-case #10b981',
        (pg) => pick(pg, 'Custom color', '#10b981'),
        { color: '#10b981', borderColor: '#10b981' },
        [],
      ],
      [
        'a picked #cbd5e1 border',
        (pg) => pick(pg, 'Custom border', '#cbd5e1'),
        { color: '', borderColor: '#cbd5e1' },
        ['Hollow Light Gray'],
      ],
    ])('colour: %s sets both fields and rings exactly the matching control', async (_name, choose, fields, ringed) => {
      const page = await open();
      await page.locator('.react-flow__node[data-id="2"]').click();
      await choose(page);
      const swatches = panel(page).locator('.pm-swatch');
      expect(await swatches.count()).toBe(21);
      const rings = await swatches.evaluateAll((els) =>
        els
          .filter((e) => getComputedStyle(e).boxShadow.includes('0px 0px 0px 2px'))
          .map((e) => e.getAttribute('title')),
      );
      expect(rings).toEqual(ringed);
      if (ringed.length) {
        const shadow = await panel(page)
          .getByTitle(ringed[0]!)
          .evaluate((e) => getComputedStyle(e).boxShadow);
        expect(shadow).toMatch(/rgba\(\d+, \d+, \d+, 0\.25\) 0px 0px 0px 2px/);
      }
      const node = (await savedByButton()).nodes[1]!;
      expect({ color: node.data.color, borderColor: node.data.borderColor }).toEqual(fields);
    });

    it('edits a connection: ends, label, type, arrow, line and animated', async () => {
      const page = await open();
      await page.locator('.react-flow__edge[data-id="e1-2"]').click({ force: true });
      const p = panel(page);
      await expect.poll(() => p.locator('h3').textContent()).toBe('Edge Properties');
      expect(await p.locator('.pm-ident').textContent()).toBe('Start → Process');
      const [type, arrow, line] = [0, 1, 2].map((i) => p.locator('select').nth(i));
      expect(await type!.inputValue()).toBe('default');
      expect(await arrow!.locator('option').count()).toBe(8);
      expect(await arrow!.inputValue()).toBe('open-arrow');
      expect(await line!.inputValue()).toBe('solid');
      const animated = p.getByLabel('Animated');
      expect(await animated.isChecked()).toBe(true);

      await p.locator('textarea').fill('onwards');
      await type!.selectOption('straight');
      await arrow!.selectOption('filled-diamond');
      await line!.selectOption('dotted');
      await animated.click();
      const edge = (await savedByButton()).edges[0]!;
      expect(edge).toMatchObject({
        id: 'e1-2',
        type: 'straight',
        label: 'onwards',
        animated: false,
        data: { markerType: 'filled-diamond', lineStyle: 'dotted' },
      });
      expect(await type!.inputValue()).toBe('straight');
    });
  });
});

/** Reports a colour from a system colour chooser as the input does while the user is choosing. */
async function pick(page: Page, title: string, colour: string): Promise<void> {
  await page.getByLabel(title, { exact: true }).evaluate((input, value) => {
    const el = input as HTMLInputElement;
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setter.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  }, colour);
}
