// The chart built with the keyboard alone, labels edited by key, the shortcut sheet, the names and
// announcements for assistive technologies, on the built page with a scripted host.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { pageReady, savedDocument, usePageBrowser, type EditorPage } from './harness';

const chromium = usePageBrowser();

interface Doc {
  nodes: { id: string; type?: string; data: { label: string } }[];
  edges: { id: string; source: string; target: string; sourceHandle?: string; label?: string }[];
}

const host = (call: { name: string }) => ({ value: call.name === 'save_file_dialog' ? '/d/keys.pmarch' : null });

/** Presses keys and counts them; typed text is counted apart, one per character. */
class Keys {
  presses = 0;
  characters = 0;
  constructor(private readonly page: Page) {}
  async press(...keys: string[]) {
    for (const key of keys) {
      await this.page.keyboard.press(key);
      this.presses++;
    }
  }
  /** Types a label into the open editor and commits it with Enter. */
  async label(text: string) {
    await expect.poll(() => this.page.evaluate(() => document.activeElement?.tagName)).toBe('TEXTAREA');
    await this.page.keyboard.type(text);
    this.characters += [...text].length;
    await this.press('Enter');
  }
}

/** Counts pointer and mouse events that reach the page, to show none was used. */
async function countPointerEvents(page: Page): Promise<() => Promise<number>> {
  await page.evaluate(() => {
    const w = window as unknown as { __pointerEvents: number };
    w.__pointerEvents = 0;
    for (const type of ['pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click', 'dblclick', 'wheel']) {
      window.addEventListener(type, (e) => (e as MouseEvent).detail !== 0 && w.__pointerEvents++, true);
    }
  });
  return () => page.evaluate(() => (window as unknown as { __pointerEvents: number }).__pointerEvents);
}

/** The document as Ctrl+S writes it (a key press the chart's count leaves out). */
const written = (editor: EditorPage) => savedDocument<Doc>(editor);

/** How many nodes and connections the document holds. */
const counts = async (editor: EditorPage) => {
  const doc = await written(editor);
  return [doc.nodes.length, doc.edges.length];
};

describe('the keyboard alone', () => {
  let editor: EditorPage | undefined;

  it('builds the reference chart with no pointer event; undo walks it back step by step', async () => {
    editor = await chromium.open({ host });
    const { page } = editor;
    await pageReady(page);
    const pointerEvents = await countPointerEvents(page);
    const keys = new Keys(page);

    await keys.press('Control+n');
    await expect.poll(() => counts(editor!)).toEqual([0, 0]);
    // To the Start button of the toolbar.
    for (let i = 0; i < 30; i++) {
      const title = await page.evaluate(() => document.activeElement?.getAttribute('title') ?? '');
      if (title.startsWith('Start')) break;
      await keys.press('Tab');
    }
    await keys.press('Enter');
    await expect.poll(() => counts(editor!)).toEqual([1, 0]);
    // The new Start node is selected: the chart grows from it.
    await keys.press('Control+ArrowDown');
    await keys.label('Receive order');
    await keys.press('Control+Shift+ArrowDown');
    await keys.label('In stock?');
    await keys.press('Control+ArrowLeft');
    await keys.label('Pack');
    await keys.press('Control+ArrowDown');
    await keys.label('End');
    // Back to the decision: up to Pack, right to the decision.
    await keys.press('Alt+ArrowUp', 'Alt+ArrowRight');
    await expect
      .poll(() => page.locator('.react-flow__node.selected .plotmarch-node-text').textContent())
      .toBe('In stock?');
    await keys.press('Control+ArrowRight');
    await keys.label('Back-order');
    // Back-order and End selected, in that order (Shift+Tab walks back to End, out of view, and Ctrl+Space
    // adds it), then Ctrl+L joins them.
    await keys.press('Shift+Tab', 'Control+Space', 'Control+l');
    await expect.poll(() => counts(editor!)).toEqual([6, 6]);

    const doc = await written(editor);
    const byLabel = new Map(doc.nodes.map((n) => [n.data.label, n]));
    const edge = (from: string, to: string) =>
      doc.edges.find((e) => e.source === byLabel.get(from)?.id && e.target === byLabel.get(to)?.id);
    expect(doc.nodes.map((n) => n.data.label).sort()).toEqual(
      ['Back-order', 'End', 'In stock?', 'Pack', 'Receive order', 'Start 1'].sort(),
    );
    expect(byLabel.get('In stock?')!.type).toBe('condition');
    expect(edge('In stock?', 'Pack')).toMatchObject({ sourceHandle: 'left-out', label: 'Yes' });
    expect(edge('In stock?', 'Back-order')).toMatchObject({ sourceHandle: 'right-out', label: 'No' });
    for (const [from, to] of [
      ['Start 1', 'Receive order'],
      ['Receive order', 'In stock?'],
      ['Pack', 'End'],
      ['Back-order', 'End'],
    ]) {
      expect(edge(from!, to!), `${from} → ${to}`).toBeDefined();
    }
    expect(await pointerEvents()).toBe(0);
    // Put in the closing note: the chart took this many key presses beside the label characters.
    console.log(`reference chart: ${keys.presses} key presses and ${keys.characters} label characters`);
    expect(keys.presses).toBeLessThanOrEqual(45);

    // A growth with the name typed into it is one step; so are the Start node and the last connection.
    const seen: number[][] = [];
    for (let i = 0; i < 7; i++) {
      await page.keyboard.press('Control+z');
      seen.push(await counts(editor));
    }
    expect(seen).toEqual([
      [6, 5],
      [5, 4],
      [4, 3],
      [3, 2],
      [2, 1],
      [1, 0],
      [0, 0],
    ]);
  });

  it('edits labels by key over several lines, moves by arrow as a step, and lists every key on F1', async () => {
    editor = await chromium.open({ host });
    const { page } = editor;
    await pageReady(page);
    const keys = new Keys(page);
    const node = page.locator('.react-flow__node[data-id="2"]');
    // Tab reaches the nodes; Enter selects the focused one, and Enter again opens its editor.
    await node.focus();
    await keys.press('Enter');
    await expect.poll(() => node.getAttribute('class')).toContain('selected');
    await keys.press('Enter');
    const field = node.locator('textarea');
    await expect
      .poll(() => field.evaluate((el: HTMLTextAreaElement) => [el.selectionStart, el.selectionEnd]))
      .toEqual([0, 7]);
    await page.keyboard.type('Pack');
    await keys.press('Shift+Enter');
    await page.keyboard.type('items');
    // Escape drops the text; F2 opens it again, and Enter keeps both lines.
    await keys.press('Escape');
    await expect.poll(() => node.locator('.plotmarch-node-text').textContent()).toBe('Process');
    await keys.press('F2');
    await page.keyboard.type('Pack');
    await keys.press('Shift+Enter');
    await page.keyboard.type('items');
    await keys.press('Enter');
    const text = node.locator('.plotmarch-node-text');
    await expect.poll(() => text.evaluate((el) => el.getClientRects()[0]!.height)).toBeGreaterThan(40);
    expect((await written(editor)).nodes.find((n) => n.id === '2')!.data.label).toBe('Pack\nitems');
    // The side panel's field shows both lines.
    expect(await page.locator('.pm-side-panel textarea').inputValue()).toBe('Pack\nitems');

    // An arrow move is an edit of its own: Ctrl+Z takes it back.
    const position = async () =>
      (await written(editor!)).nodes.find((n) => n.id === '2') as unknown as {
        position: { x: number; y: number };
      };
    const before = (await position()).position;
    await node.focus();
    await keys.press('ArrowRight');
    await expect.poll(async () => (await position()).position.x).toBe(before.x + 20);
    await keys.press('Control+z');
    await expect.poll(async () => (await position()).position).toEqual(before);
    expect(await page.locator('.pm-announcements').textContent()).toContain('Undone');

    await keys.press('F1');
    const sheet = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
    await sheet.waitFor();
    const rows = await sheet
      .locator('tbody tr')
      .evaluateAll((trs) => trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent)));
    for (const row of [
      ['Undo', 'Ctrl+Z'],
      ['Connect Selected Nodes', 'Ctrl+L'],
      ['Edit Label', 'F2, Enter'],
    ]) {
      expect(rows).toContainEqual(row);
    }
    await keys.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    // The toolbar's tooltips carry the same keys.
    expect(await page.locator('.pm-action-undo').getAttribute('title')).toBe('Undo (Ctrl+Z)');
  });
});
