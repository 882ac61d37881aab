// Creating a flowchart the short way: the Decision button and key, the Shapes list, connections that
// land on a node's body or create a node where they are dropped, labelled branches.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { FlowEdge, FlowNode } from '../../editor/model/records';
import { canvasAtRest, openEditor, pageReady, savedDocument, usePageBrowser, type EditorPage } from './harness';

const chromium = usePageBrowser();
const nodeSel = (id: string) => `.react-flow__node[data-id="${id}"]`;

async function open(): Promise<EditorPage & { saved(): Promise<{ nodes: FlowNode[]; edges: FlowEdge[] }> }> {
  const editor = await openEditor(chromium.browser, chromium.url, {
    host: ({ name }) => (name === 'save_file_dialog' ? { value: '/tmp/creation.pmarch' } : { value: null }),
  });
  await pageReady(editor.page);
  return { ...editor, saved: () => savedDocument(editor) };
}

async function centreOf(page: Page, selector: string): Promise<{ x: number; y: number }> {
  const box = await page.locator(selector).first().boundingBox();
  if (!box) throw new Error(`${selector} is not shown`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Presses at `from`, moves in steps to `to` and keeps the button down there. */
async function dragTo(page: Page, from: { x: number; y: number }, to: { x: number; y: number }) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 3 });
  await page.mouse.move(to.x, to.y, { steps: 4 });
}

/** The canvas point under a window point. */
function flowPoint(page: Page, at: { x: number; y: number }): Promise<{ x: number; y: number }> {
  return page.evaluate(({ x, y }) => {
    const pane = document.querySelector('.react-flow__pane')!.getBoundingClientRect();
    const style = (document.querySelector('.react-flow__viewport') as HTMLElement).style.transform;
    const m = /translate\((-?[\d.e-]+)px, (-?[\d.e-]+)px\) scale\(([\d.e-]+)\)/.exec(style)!;
    return { x: (x - pane.left - Number(m[1])) / Number(m[3]), y: (y - pane.top - Number(m[2])) / Number(m[3]) };
  }, at);
}

describe('flowchart-first creation', () => {
  it('the Decision button and its key D make selected decisions with Yes/No, each in a free spot', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      const button = page.locator('.pm-create-decision');
      expect(await button.getAttribute('title')).toBe('Decision (D)');
      await button.click();
      await page.locator('.react-flow__pane').click({ position: { x: 5, y: 400 } });
      await page.keyboard.press('d');
      await expect.poll(() => page.locator('.react-flow__node.selected').getAttribute('data-id')).toBe('node-6');
      const doc = await editor.saved();
      const made = doc.nodes.slice(4);
      expect(made.map((n) => [n.id, n.type, n.data])).toEqual([
        [
          'node-5',
          'condition',
          {
            label: 'Decision 5',
            color: '',
            borderColor: '#334155',
            description: '',
            condition: '',
            yesLabel: 'Yes',
            noLabel: 'No',
          },
        ],
        [
          'node-6',
          'condition',
          {
            label: 'Decision 6',
            color: '',
            borderColor: '#334155',
            description: '',
            condition: '',
            yesLabel: 'Yes',
            noLabel: 'No',
          },
        ],
      ]);
      // Snapped, and never on top of the first one.
      for (const n of made) expect([n.position.x % 20, n.position.y % 20]).toEqual([0, 0]);
      expect(made[1]!.position).not.toEqual(made[0]!.position);
    } finally {
      await editor.close();
    }
  });

  it('a connection from a decision\'s left point dropped on a node\'s body lands there, labelled "Yes"', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      // Decision "3" left point out, onto the middle of Process "2".
      const from = await centreOf(page, `${nodeSel('3')} .react-flow__handle[data-handleid="left-out"]`);
      const body = await centreOf(page, `${nodeSel('2')} .plotmarch-node-text`);
      await dragTo(page, from, body);
      await expect.poll(() => page.locator(`${nodeSel('2')}.pm-drop-target`).count()).toBe(1);
      await page.mouse.up();
      await canvasAtRest(page);
      expect(await page.locator('.pm-drop-target').count()).toBe(0);
      const doc = await editor.saved();
      expect(doc.edges.at(-1)).toMatchObject({ source: '3', sourceHandle: 'left-out', target: '2', label: 'Yes' });
      // Undo takes the connection and its label back in one step.
      await page.locator('.pm-action-undo').click();
      expect((await editor.saved()).edges).toHaveLength(3);
    } finally {
      await editor.close();
    }
  });

  it('a connection dropped on the empty canvas offers a chooser; Process makes a connected node there', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      const from = await centreOf(page, `${nodeSel('2')} .react-flow__handle-bottom`);
      const pane = (await page.locator('.react-flow__pane').boundingBox())!;
      const to = { x: pane.x + pane.width * 0.2, y: pane.y + pane.height * 0.85 };
      const at = await flowPoint(page, to);
      await dragTo(page, from, to);
      await page.mouse.up();
      const chooser = page.locator('.pm-context-menu');
      await chooser.waitFor();
      expect(await chooser.locator('.pm-context-label').allTextContents()).toEqual([
        'Node',
        'Decision',
        'End',
        'Input/Output',
        'Document',
        'Subprocess',
        'Preparation',
        'Database',
      ]);
      // Escape cancels: nothing is made.
      await page.keyboard.press('Escape');
      await chooser.waitFor({ state: 'detached' });
      await dragTo(page, from, to);
      await page.mouse.up();
      await chooser.waitFor();
      await chooser.getByRole('menuitem', { name: 'Node' }).click();
      const doc = await editor.saved();
      expect(doc.nodes).toHaveLength(5);
      const made = doc.nodes.at(-1)!;
      const snap = (v: number) => Math.round(v / 20) * 20;
      expect(made).toMatchObject({ id: 'node-5', data: { label: 'Node 5' } });
      expect(made.position).toEqual({ x: snap(at.x - 75), y: snap(at.y - 24) });
      expect(doc.edges.at(-1)).toMatchObject({ source: '2', target: 'node-5' });
      await page.locator('.pm-action-undo').click();
      const back = await editor.saved();
      expect([back.nodes.length, back.edges.length]).toEqual([4, 3]);
    } finally {
      await editor.close();
    }
  });

  it('two connections selected: the line style changes on both, and one undo takes it back', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      const line = (id: string) => `.react-flow__edge[data-id="${id}"] .react-flow__edge-interaction`;
      await page.locator(line('e1-2')).click({ force: true });
      await page.keyboard.down('Control');
      await page.locator(line('e3-4')).click({ force: true });
      await page.keyboard.up('Control');
      const panel = page.locator('.pm-side-panel');
      await expect.poll(() => panel.locator('.pm-ident').textContent()).toBe('next, done');
      const style = panel.locator('select').nth(2);
      expect(await style.inputValue()).toBe('solid');
      await style.selectOption('dashed');
      let doc = await editor.saved();
      expect(doc.edges.map((e) => [e.id, e.data?.lineStyle])).toEqual([
        ['e1-2', 'dashed'],
        ['e1-3', undefined],
        ['e3-4', 'dashed'],
      ]);
      await page.locator('.pm-action-undo').click();
      doc = await editor.saved();
      expect(doc.edges.map((e) => e.data?.lineStyle)).toEqual([undefined, undefined, undefined]);
    } finally {
      await editor.close();
    }
  });
});
