// Gestures on the canvas of the built page: dragging on the grid, drawing and moving connections,
// selection, deletion, zoom limits, the lock and in-place label editing.
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode } from '../../editor/model/records';
import { fitViewportAvoiding } from '../../editor/drawing/viewport';
import {
  canvasAtRest,
  openEditor,
  pageReady,
  savedDocument,
  usePageBrowser,
  type EditorPage,
  type HostAnswer,
  type HostCall,
  mapNodeCount,
} from './harness';

const chromium = usePageBrowser();

const SHOTS = fileURLToPath(new URL('../../build/canvas-shots/', import.meta.url));

interface Doc {
  nodes: FlowNode[];
  edges: FlowEdge[];
}

interface EdgeEnds {
  id: string;
  source: string;
  target: string;
  sourceHandle: string | null;
  targetHandle: string | null;
}

/** A page whose host answers save and open dialogs, so the lists can be read back and replaced. */
async function open(
  options: { doc?: Doc; beforeOpen?: (page: Page) => Promise<void> } = {},
): Promise<EditorPage & { saved(): Promise<Doc> }> {
  let file = options.doc ? JSON.stringify(options.doc) : '';
  const host = ({ name }: HostCall): HostAnswer => {
    if (name === 'save_file_dialog') return { value: '/tmp/canvas.pmarch' };
    if (name === 'open_file_dialog') return { value: '/tmp/loaded.pmarch' };
    if (name === 'load_flowchart') return { value: file };
    return { value: null };
  };
  const editor = await openEditor(chromium.browser, chromium.url, { host });
  await pageReady(editor.page);
  await canvasAtRest(editor.page);
  if (options.doc) {
    await options.beforeOpen?.(editor.page);
    await editor.page.getByRole('button', { name: 'Open' }).click();
    await expect.poll(() => editor.titles.at(-1)).toBe('loaded.pmarch - Plotmarch');
    const count = options.doc.nodes.length;
    // Only the nodes in view are drawn; the overview map shows every node that has its size.
    await expect.poll(() => mapNodeCount(editor.page)).toBe(count);
    await canvasAtRest(editor.page);
    file = '';
  }
  return { ...editor, saved: () => savedDocument<Doc>(editor, { blur: true }) };
}

async function viewport(page: Page): Promise<{ x: number; y: number; zoom: number }> {
  const style = (await page.locator('.react-flow__viewport').getAttribute('style')) ?? '';
  const m = /translate\((-?[\d.e-]+)px, (-?[\d.e-]+)px\) scale\(([\d.e-]+)\)/.exec(style);
  if (!m) throw new Error(`no viewport transform in "${style}"`);
  return { x: Number(m[1]), y: Number(m[2]), zoom: Number(m[3]) };
}

async function nodePosition(page: Page, id: string): Promise<{ x: number; y: number }> {
  const style = (await page.locator(`.react-flow__node[data-id="${id}"]`).getAttribute('style')) ?? '';
  const m = /translate\((-?[\d.]+)px, ?(-?[\d.]+)px\)/.exec(style);
  if (!m) throw new Error(`no position in "${style}"`);
  return { x: Number(m[1]), y: Number(m[2]) };
}

async function centre(page: Page, selector: string): Promise<{ x: number; y: number }> {
  const box = await page.locator(selector).first().boundingBox();
  if (!box) throw new Error(`${selector} is not shown`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

const handle = (node: string, side: 'top' | 'bottom' | 'left' | 'right') =>
  `.react-flow__node[data-id="${node}"] .react-flow__handle-${side}`;
const nodeSel = (id: string) => `.react-flow__node[data-id="${id}"]`;
const edgeSel = (id: string) => `.react-flow__edge[data-id="${id}"]`;

/** The opacity of each of a node's handles, in their order. */
const handleOpacities = (page: Page, node: string) =>
  page.locator(`${nodeSel(node)} .plotmarch-handle`).evaluateAll((els) => els.map((e) => getComputedStyle(e).opacity));

async function edgeIds(page: Page): Promise<string[]> {
  return page.locator('.react-flow__edge').evaluateAll((els) => els.map((e) => e.getAttribute('data-id') ?? ''));
}

/**
 * Zooms to exactly 1 (out to the 0.5 limit, then one double-click on empty canvas doubles it) and pans
 * the sample's Start node to 350, 150 in the canvas area, so the whole sample is in view.
 */
async function zoomToOne(page: Page): Promise<void> {
  const pane = await page.locator('.react-flow__pane').boundingBox();
  if (!pane) throw new Error('no pane');
  await page.mouse.move(pane.x + pane.width / 2, pane.y + pane.height / 2);
  await page.mouse.wheel(0, 3000);
  await expect.poll(async () => (await viewport(page)).zoom).toBe(0.5);
  const spot = await emptySpot(page);
  await page.mouse.dblclick(spot.x, spot.y);
  // The 250 ms animation may run late on a busy machine.
  await expect.poll(async () => (await viewport(page)).zoom).toBe(1);
  await canvasAtRest(page);
  const start = (await page.locator(nodeSel('1')).boundingBox())!;
  const from = await emptySpot(page);
  await drag(page, from, { x: from.x + pane.x + 350 - start.x, y: from.y + pane.y + 150 - start.y });
  const placed = (await page.locator(nodeSel('1')).boundingBox())!;
  expect(Math.abs(placed.x - pane.x - 350)).toBeLessThan(1);
  expect(Math.abs(placed.y - pane.y - 150)).toBeLessThan(1);
}

/** A point over the bare canvas, away from the panels. */
async function emptySpot(page: Page): Promise<{ x: number; y: number }> {
  const spot = await page.evaluate(() => {
    const area = document.querySelector('.react-flow__pane')!.getBoundingClientRect();
    for (let y = area.top + 160; y < area.bottom - 200; y += 20) {
      for (let x = area.left + 30; x < area.right - 30; x += 20) {
        const el = document.elementFromPoint(x, y);
        if (el?.classList.contains('react-flow__pane')) return { x, y };
      }
    }
    return null;
  });
  if (!spot) throw new Error('no empty canvas in view');
  return spot;
}

async function drag(
  page: Page,
  from: { x: number; y: number },
  to: { x: number; y: number },
  modifiers: string[] = [],
) {
  for (const key of modifiers) await page.keyboard.down(key);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + (to.x - from.x) / 3, from.y + (to.y - from.y) / 3, { steps: 2 });
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
  for (const key of modifiers) await page.keyboard.up(key);
  await canvasAtRest(page);
}

describe('canvas gestures', () => {
  it('snaps a dragged node: 9 px keeps it in place, 11 px moves it one grid step', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await zoomToOne(page);
      const text = `${nodeSel('2')} .plotmarch-node-text`;
      // Process starts off the grid at (100, 150): a click leaves it there, a drag of 2 px snaps it.
      await page.locator(text).click();
      expect(await nodePosition(page, '2')).toEqual({ x: 100, y: 150 });
      // It lands on the grid as soon as the drag begins, also after a first jitter within 1 px. Alt keeps
      // the alignment guides out of it (Process's top edge lines up with the decision's).
      await page.keyboard.down('Alt');
      let from = await centre(page, text);
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(from.x + 0.5, from.y);
      await page.mouse.move(from.x + 2, from.y);
      await expect.poll(() => nodePosition(page, '2')).toEqual({ x: 100, y: 160 });
      await page.mouse.up();
      await page.keyboard.up('Alt');
      await canvasAtRest(page);
      expect(await nodePosition(page, '2')).toEqual({ x: 100, y: 160 });
      from = await centre(page, text);
      await drag(page, from, { x: from.x + 9, y: from.y }, ['Alt']);
      expect(await nodePosition(page, '2')).toEqual({ x: 100, y: 160 });
      from = await centre(page, text);
      await drag(page, from, { x: from.x + 11, y: from.y }, ['Alt']);
      expect(await nodePosition(page, '2')).toEqual({ x: 120, y: 160 });
      const doc = await editor.saved();
      expect(doc.nodes.find((n) => n.id === '2')).toMatchObject({ position: { x: 120, y: 160 }, dragging: false });
    } finally {
      await editor.close();
    }
  });

  it('a dragged node snaps to the edges and centres of others within 6 px with a guide line; Alt leaves the grid alone', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await zoomToOne(page);
      const positionOf = async (id: string) => (await editor.saved()).nodes.find((n) => n.id === id)!.position;
      // End sits at (250, 300), left-aligned with Start at (250, 5).
      const box = (await page.locator(`${nodeSel('4')} .plotmarch-node-text`).boundingBox())!;
      const from = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(from.x + 2, from.y + 10, { steps: 2 });
      await page.mouse.move(from.x + 4, from.y + 33, { steps: 4 });
      // While dragging: a vertical guide through Start's and End's left edges (and centres, and right edges).
      const lines = page.locator('.plotmarch-guides line');
      await expect.poll(() => lines.count()).toBeGreaterThan(0);
      expect(await lines.first().evaluate((l) => l.getAttribute('x1') === l.getAttribute('x2'))).toBe(true);
      await page.mouse.up();
      await expect.poll(() => lines.count()).toBe(0);
      // 4 px right is pulled back onto the guide; 33 px down finds nothing and goes to the grid.
      expect(await positionOf('4')).toEqual({ x: 250, y: 340 });

      await page.keyboard.down('Alt');
      const again = (await page.locator(`${nodeSel('4')} .plotmarch-node-text`).boundingBox())!;
      const start = { x: again.x + again.width / 2, y: again.y + again.height / 2 };
      await page.mouse.move(start.x, start.y);
      await page.mouse.down();
      await page.mouse.move(start.x + 2, start.y + 2, { steps: 2 });
      await page.mouse.move(start.x + 6, start.y + 2, { steps: 4 });
      expect(await lines.count()).toBe(0);
      await page.mouse.up();
      await page.keyboard.up('Alt');
      // 6 px right on the grid is 260.
      expect(await positionOf('4')).toEqual({ x: 260, y: 340 });
    } finally {
      await editor.close();
    }
  });

  it('moves the selected nodes by arrow keys: one grid step, four with Shift, snapped', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await page.locator(`${nodeSel('2')} .plotmarch-node-text`).click();
      await page.keyboard.press('ArrowRight');
      await expect.poll(() => nodePosition(page, '2')).toEqual({ x: 120, y: 160 });
      await page.keyboard.press('Shift+ArrowDown');
      await expect.poll(() => nodePosition(page, '2')).toEqual({ x: 120, y: 240 });
      const doc = await editor.saved();
      expect(doc.nodes.find((n) => n.id === '2')).toMatchObject({
        position: { x: 120, y: 240 },
        dragging: false,
        selected: true,
      });
    } finally {
      await editor.close();
    }
  });

  it('a dragged node takes its connections along on every move, and the whole drag is one undo step', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await zoomToOne(page);
      const pathOf = (id: string) => page.locator(`${edgeSel(id)} .react-flow__edge-path`).getAttribute('d');
      const endOf = async (id: string) => {
        const n = ((await pathOf(id)) ?? '').match(/-?[\d.]+/g)!.map(Number);
        return { x: n[n.length - 2]!, y: n[n.length - 1]! };
      };
      const name = () => page.locator(edgeSel('e1-2')).getAttribute('aria-label');
      const startNode = await nodePosition(page, '2');
      const startEnd = await endOf('e1-2');
      const startPath = await pathOf('e1-2');
      const startName = await name();
      const untouched = await pathOf('e3-4');
      const from = await centre(page, `${nodeSel('2')} .plotmarch-node-text`);
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      for (const [dx, dy] of [
        [40, 0],
        [80, 60],
        [20, 120],
      ] as const) {
        await page.mouse.move(from.x + dx, from.y + dy);
        // Before the release: the connection's end has moved with the node, by the same amount.
        await expect
          .poll(async () => {
            const node = await nodePosition(page, '2');
            const end = await endOf('e1-2');
            return { x: end.x - startEnd.x - (node.x - startNode.x), y: end.y - startEnd.y - (node.y - startNode.y) };
          })
          .toEqual({ x: 0, y: 0 });
        expect(await nodePosition(page, '2')).not.toEqual(startNode);
        expect(await name()).toBe(startName);
        expect(await pathOf('e3-4')).toBe(untouched);
      }
      await page.mouse.up();
      await canvasAtRest(page);
      await page.locator('.pm-action-undo').click();
      await expect.poll(() => nodePosition(page, '2')).toEqual(startNode);
      expect(await pathOf('e1-2')).toBe(startPath);
      expect(await page.locator('.pm-action-undo').isDisabled()).toBe(true);
    } finally {
      await editor.close();
    }
  });

  it('drags two selected nodes together: only the first in list order lands on the grid', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await zoomToOne(page);
      await page.locator(`${nodeSel('1')} .plotmarch-node-text`).click();
      await page.keyboard.down('Control');
      await page.locator(`${nodeSel('2')} .plotmarch-node-text`).click();
      await page.keyboard.up('Control');
      const from = await centre(page, `${nodeSel('2')} .plotmarch-node-text`);
      await drag(page, from, { x: from.x + 20, y: from.y });
      // Start (250, 5) + 20 → (270, 5) snaps to (280, 0); the same (+10, −5) moves Process to (130, 145).
      expect(await nodePosition(page, '1')).toEqual({ x: 280, y: 0 });
      expect(await nodePosition(page, '2')).toEqual({ x: 130, y: 145 });
    } finally {
      await editor.close();
    }
  });

  it.each(['Control', 'Shift'])(
    'a plain click on one of several selected nodes leaves it the only selected item; %s-click toggles nodes and connections',
    async (key) => {
      const editor = await open();
      const { page } = editor;
      const selectedIds = () =>
        page
          .locator('.react-flow__node.selected, .react-flow__edge.selected')
          .evaluateAll((els) => els.map((e) => e.getAttribute('data-id')).sort());
      try {
        await zoomToOne(page);
        await page.locator(`${nodeSel('1')} .plotmarch-node-text`).click();
        await page.keyboard.down(key);
        await page.locator(`${nodeSel('2')} .plotmarch-node-text`).click();
        await page.locator(`${nodeSel('3')} .plotmarch-node-text`).click();
        await page.locator('.react-flow__edge[data-id="e3-4"]').click({ force: true });
        await page.keyboard.up(key);
        await expect.poll(selectedIds).toEqual(['1', '2', '3', 'e3-4']);
        await page.locator(`${nodeSel('2')} .plotmarch-node-text`).click();
        await expect.poll(selectedIds).toEqual(['2']);
        await page.keyboard.down(key);
        await page.locator(`${nodeSel('2')} .plotmarch-node-text`).click();
        await page.keyboard.up(key);
        await expect.poll(selectedIds).toEqual([]);
      } finally {
        await editor.close();
      }
    },
  );

  const connections: [
    string,
    [string, 'top' | 'bottom' | 'left'],
    [string, 'top' | 'bottom' | 'left'],
    number,
    string | null,
  ][] = [
    ['releasing 15 px from a top handle connects to it', ['2', 'bottom'], ['4', 'top'], 15, 'qz-edge__2-4'],
    ['releasing 25 px from every handle makes nothing', ['2', 'bottom'], ['4', 'top'], 25, null],
    ['from an incoming handle the other end becomes the source', ['4', 'top'], ['2', 'bottom'], 0, 'qz-edge__2-4'],
    ['outgoing to outgoing is refused', ['2', 'bottom'], ['3', 'bottom'], 0, null],
    ['a drag onto a side ends at its incoming handle', ['2', 'bottom'], ['3', 'left'], 0, 'qz-edge__2-3left-in'],
    ['a drag from a side starts at its outgoing handle', ['3', 'left'], ['4', 'top'], 0, 'qz-edge__3left-out-4'],
    ['a node may connect to itself', ['2', 'bottom'], ['2', 'top'], 0, 'qz-edge__2-2'],
  ];

  it.each(connections)('drawing by drag: %s', async (_name, [fromNode, fromSide], [toNode, toSide], offset, made) => {
    const editor = await open();
    const { page } = editor;
    try {
      await zoomToOne(page);
      const from = await centre(page, handle(fromNode, fromSide));
      const to = await centre(page, handle(toNode, toSide));
      await drag(page, from, { x: to.x + offset, y: to.y });
      const ids = await edgeIds(page);
      if (made) {
        expect(ids).toEqual(['e1-2', 'e1-3', 'e3-4', made]);
        const doc = await editor.saved();
        const edge = doc.edges.at(-1)!;
        expect(Object.keys(edge)).toEqual(
          ['type', 'reconnectable', 'data', 'source', 'sourceHandle', 'target', 'targetHandle', 'id', 'label'].filter(
            (k) => k in edge,
          ),
        );
        // Out of a decision's left point the connection carries its yes text.
        expect(edge.label).toBe(edge.sourceHandle === 'left-out' ? 'Yes' : undefined);
        expect(edge).toMatchObject({
          type: 'editable',
          reconnectable: true,
          data: { markerType: 'open-arrow' },
          id: made,
        });
      } else {
        expect(ids).toEqual(['e1-2', 'e1-3', 'e3-4']);
      }
    } finally {
      await editor.close();
    }
  });

  it('draws a connection by two clicks, and the rubber band follows a drag in green', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await zoomToOne(page);
      const from = await centre(page, handle('2', 'bottom'));
      const to = await centre(page, handle('4', 'top'));
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(from.x + 30, from.y + 40, { steps: 3 });
      const band = page.locator('.plotmarch-rubber-band');
      expect(await band.getAttribute('stroke')).toBe('#10b981');
      expect(await band.getAttribute('stroke-width')).toBe('2');
      await page.mouse.move(from.x, from.y, { steps: 3 });
      await page.mouse.up();
      await canvasAtRest(page);
      expect(await edgeIds(page)).toEqual(['e1-2', 'e1-3', 'e3-4']);

      // With Process and End selected, a click on a handle of Process leaves it the only selected item.
      await page.locator(`${nodeSel('2')} .plotmarch-node-text`).click();
      await page.keyboard.down('Control');
      await page.locator(`${nodeSel('4')} .plotmarch-node-text`).click();
      await page.keyboard.up('Control');
      expect(await page.locator('.react-flow__node.selected').count()).toBe(2);
      await page.mouse.click(from.x, from.y);
      // A click on a handle selects its node too.
      expect(
        await page
          .locator('.react-flow__node.selected')
          .evaluateAll((els) => els.map((e) => e.getAttribute('data-id'))),
      ).toEqual(['2']);
      await page.mouse.click(to.x, to.y);
      await expect.poll(() => edgeIds(page)).toEqual(['e1-2', 'e1-3', 'e3-4', 'qz-edge__2-4']);
    } finally {
      await editor.close();
    }
  });

  it('moves a connection end onto another top handle; dropped on empty canvas nothing changes', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await zoomToOne(page);
      const grip = `${edgeSel('e1-2')} .react-flow__edgeupdater-target`;
      const empty = await emptySpot(page);
      await drag(page, await centre(page, grip), empty);
      let doc = await editor.saved();
      expect(doc.edges.find((e) => e.id === 'e1-2')).toMatchObject({ source: '1', target: '2' });
      expect(await page.locator(edgeSel('e1-2')).count()).toBe(1);

      await drag(page, await centre(page, grip), await centre(page, handle('4', 'top')));
      doc = await editor.saved();
      const moved = doc.edges.find((e) => e.id === 'e1-2')!;
      expect(moved).toMatchObject({ source: '1', target: '4', sourceHandle: null, targetHandle: null, label: 'next' });
    } finally {
      await editor.close();
    }
  });

  it('Delete removes a node with its three connections; deleting a connection keeps both nodes', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await zoomToOne(page);
      await drag(page, await centre(page, handle('2', 'bottom')), await centre(page, handle('4', 'top')));
      await drag(page, await centre(page, handle('2', 'right')), await centre(page, handle('3', 'left')));
      expect(await edgeIds(page)).toHaveLength(5);

      await page.locator(`${edgeSel('e1-3')} .react-flow__edge-interaction`).click({ force: true });
      await page.keyboard.press('Delete');
      await expect.poll(() => edgeIds(page)).toEqual(['e1-2', 'e3-4', 'qz-edge__2-4', 'qz-edge__2right-out-3left-in']);
      expect(await page.locator('.react-flow__node').count()).toBe(4);

      await page.locator(`${nodeSel('2')} .plotmarch-node-text`).click();
      await page.keyboard.press('Backspace');
      // A deletion follows the handled key within the same task; three drawn frames later it would show.
      await canvasAtRest(page);
      expect(await page.locator('.react-flow__node').count()).toBe(4);
      await page.keyboard.press('Delete');
      await expect.poll(() => edgeIds(page)).toEqual(['e3-4']);
      const doc = await editor.saved();
      expect(doc.nodes.map((n) => n.id)).toEqual(['1', '3', '4']);
    } finally {
      await editor.close();
    }
  });

  it('Shift-drag selects only nodes wholly inside the rectangle, with their connections', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await zoomToOne(page);
      const box = (await page.locator(nodeSel('4')).boundingBox())!;
      const from = { x: box.x - 30, y: box.y - 30 };
      await drag(page, from, { x: box.x + box.width / 2, y: box.y + box.height + 20 }, ['Shift']);
      expect(await page.locator(`${nodeSel('4')}.selected`).count()).toBe(0);
      expect(await page.locator('.react-flow__edge.selected').count()).toBe(0);

      await drag(page, from, { x: box.x + box.width + 20, y: box.y + box.height + 20 }, ['Shift']);
      expect(await page.locator('.react-flow__node.selected').count()).toBe(1);
      expect(await page.locator(`${nodeSel('4')}.selected`).count()).toBe(1);
      expect(
        await page
          .locator('.react-flow__edge.selected')
          .evaluateAll((els) => els.map((e) => e.getAttribute('data-id'))),
      ).toEqual(['e3-4']);
      expect(await page.locator('.react-flow__nodesselection-rect').count()).toBe(1);

      const spot = await emptySpot(page);
      await page.mouse.click(spot.x, spot.y);
      await expect.poll(() => page.locator('.react-flow__node.selected, .react-flow__edge.selected').count()).toBe(0);
    } finally {
      await editor.close();
    }
  });

  it('stops the zoom at 2 and 0.5, disables the buttons there, and fits the view with padding 0.1', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      for (const [name, title] of [
        ['zoomin', 'Zoom In'],
        ['zoomout', 'Zoom Out'],
        ['fitview', 'Fit View'],
        ['interactive', 'Toggle Interactivity'],
      ]) {
        expect(await page.locator(`.plotmarch-zoom-controls .react-flow__controls-${name}`).getAttribute('title')).toBe(
          title,
        );
      }
      const zoomIn = page.locator('.react-flow__controls-zoomin');
      const zoomOut = page.locator('.react-flow__controls-zoomout');
      const spot = await emptySpot(page);
      await page.mouse.move(spot.x, spot.y);
      await page.mouse.wheel(0, -3000);
      await expect.poll(async () => (await viewport(page)).zoom).toBe(2);
      await canvasAtRest(page);
      expect((await viewport(page)).zoom).toBe(2);
      expect(await zoomIn.isDisabled()).toBe(true);
      await zoomOut.click();
      await expect.poll(async () => (await viewport(page)).zoom).toBeCloseTo(2 / 1.2, 5);
      await canvasAtRest(page);
      expect((await viewport(page)).zoom).toBeCloseTo(2 / 1.2, 5);
      expect(await zoomIn.isDisabled()).toBe(false);

      await page.mouse.move(spot.x, spot.y);
      await page.mouse.wheel(0, 3000);
      await expect.poll(async () => (await viewport(page)).zoom).toBe(0.5);
      await canvasAtRest(page);
      expect((await viewport(page)).zoom).toBe(0.5);
      expect(await zoomOut.isDisabled()).toBe(true);

      await page.locator('.react-flow__controls-fitview').click();
      await canvasAtRest(page);
      const area = (await page.locator('.react-flow').boundingBox())!;
      const sizes = await page
        .locator('.react-flow__node')
        .evaluateAll((els) => els.map((e) => [(e as HTMLElement).offsetWidth, (e as HTMLElement).offsetHeight]));
      // Sample positions (250, 5), (100, 150), (400, 150), (250, 300) with their drawn sizes.
      const right = Math.max(250 + sizes[0][0], 100 + sizes[1][0], 400 + sizes[2][0], 250 + sizes[3][0]);
      const bottom = 300 + sizes[3][1];
      // Fitted into the canvas clear of the toolbar, the zoom controls and the overview map.
      const overlays = await page.evaluate(() => {
        const origin = document.querySelector('.react-flow')!.getBoundingClientRect();
        return [...document.querySelectorAll('.plotmarch-toolbar, .plotmarch-zoom-controls, .plotmarch-minimap')].map(
          (el) => {
            const r = el.getBoundingClientRect();
            return { x: r.left - origin.left, y: r.top - origin.top, width: r.width, height: r.height };
          },
        );
      });
      const bounds = { x: 100, y: 5, width: right - 100, height: bottom - 5 };
      const want = fitViewportAvoiding(bounds, area.width, area.height, 0.1, overlays);
      const got = await viewport(page);
      // The view's transform carries the zoom to five places.
      expect(got.zoom).toBeCloseTo(want.zoom, 4);
      expect(got.x).toBeCloseTo(want.x, 3);
      expect(got.y).toBeCloseTo(want.y, 3);
    } finally {
      await editor.close();
    }
  });

  it('shows the zoom in percent, and a click on it goes back to 100 %', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      const readout = page.locator('.plotmarch-zoom-readout');
      const shown = async () => `${Math.round((await viewport(page)).zoom * 100)}%`;
      await expect.poll(async () => (await readout.textContent()) === (await shown())).toBe(true);
      await page.locator('.react-flow__controls-zoomout').click();
      await canvasAtRest(page);
      expect(await readout.textContent()).toBe(await shown());
      await readout.click();
      await expect.poll(async () => (await viewport(page)).zoom).toBe(1);
      await expect.poll(() => readout.textContent()).toBe('100%');
      expect(await readout.getAttribute('title')).toBe('Reset Zoom to 100%');
    } finally {
      await editor.close();
    }
  });

  it('names the view controls and the overview map in the interface language', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await page.getByRole('button', { name: '中文' }).click();
      const names = () =>
        page.locator('.plotmarch-zoom-controls button').evaluateAll((els) =>
          // The readout's name starts with the zoom it shows (its visible text), then what a click does.
          els.map((e) => [e.getAttribute('title'), e.getAttribute('aria-label')?.replace(/^\d+%, /, '')]),
        );
      await expect.poll(names).toEqual([
        ['放大', '放大'],
        ['缩小', '缩小'],
        ['缩放重置为 100%', '缩放重置为 100%'],
        ['适应视图', '适应视图'],
        ['切换交互', '切换交互'],
      ]);
      expect(await page.locator('.plotmarch-zoom-controls').getAttribute('aria-label')).toBe('缩放控件');
      expect(await page.locator('.react-flow__minimap title').textContent()).toBe('小地图');
      expect(await page.locator('.pm-panel-toggle').getAttribute('aria-label')).toBe('隐藏侧边栏');
    } finally {
      await editor.close();
    }
  });

  it('locked: a node drag pans instead and selects nothing, yet a drag from a handle still connects', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await zoomToOne(page);
      await page.locator('.react-flow__controls-interactive').click();
      // Labels of both shapes let the pointer through to the canvas (no text cursor, no hover).
      for (const id of ['2', '3']) {
        const hit = await page.locator(`${nodeSel(id)} .plotmarch-node-text`).evaluate((el) => {
          const r = el.getBoundingClientRect();
          return (
            document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.closest('.react-flow__node') ?? null
          );
        });
        expect(hit, `label of ${id}`).toBeNull();
      }
      const before = await viewport(page);
      const text = await centre(page, `${nodeSel('2')} .plotmarch-node-text`);
      await drag(page, text, { x: text.x + 40, y: text.y + 20 });
      expect(await nodePosition(page, '2')).toEqual({ x: 100, y: 150 });
      const after = await viewport(page);
      expect(after.x - before.x).toBeCloseTo(40, 2);
      expect(after.y - before.y).toBeCloseTo(20, 2);
      expect(await page.locator('.react-flow__node.selected').count()).toBe(0);

      const label = await centre(page, `${nodeSel('2')} .plotmarch-node-text`);
      // The node lets the double-click through to the canvas, which zooms in.
      await page.mouse.dblclick(label.x, label.y);
      await expect.poll(async () => (await viewport(page)).zoom).toBe(2);
      await canvasAtRest(page);
      expect(await page.locator('.plotmarch-node-field').count()).toBe(0);
      expect((await viewport(page)).zoom).toBe(2);

      // The handle still connects, though no rubber band is drawn meanwhile.
      const from = await centre(page, handle('2', 'bottom'));
      const to = await centre(page, handle('4', 'top'));
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(from.x + 20, from.y + 40, { steps: 3 });
      expect(await page.locator('.plotmarch-rubber-band').count()).toBe(0);
      await page.mouse.move(to.x, to.y, { steps: 3 });
      await page.mouse.up();
      await expect.poll(() => edgeIds(page)).toContain('qz-edge__2-4');

      await page.locator('.react-flow__controls-interactive').click();
      await page.locator(`${nodeSel('2')} .plotmarch-node-text`).click();
      expect(await page.locator(`${nodeSel('2')}.selected`).count()).toBe(1);

      // What was selected before locking stays selected, and Delete still removes it.
      await page.locator('.react-flow__controls-interactive').click();
      expect(await page.locator(`${nodeSel('2')}.selected`).count()).toBe(1);
      await page.keyboard.press('Delete');
      await expect.poll(() => page.locator(nodeSel('2')).count()).toBe(0);
    } finally {
      await editor.close();
    }
  });

  it('edits a node label in place: Enter and leaving commit, Escape cancels, keys stay in the field', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      const text = page.locator(`${nodeSel('2')} .plotmarch-node-text`);
      const field = page.locator(`${nodeSel('2')} .plotmarch-node-field`);
      // A commit is a step of the document: the title shows "*" once it has edits.
      const edited = () => editor.titles.at(-1)?.startsWith('*') ?? false;
      const before = await viewport(page);
      await text.dblclick();
      await expect.poll(() => field.evaluate((el) => el === document.activeElement)).toBe(true);
      expect(await field.evaluate((el: HTMLTextAreaElement) => [el.selectionStart, el.selectionEnd])).toEqual([0, 7]);
      expect(edited()).toBe(false);
      expect(await viewport(page)).toEqual(before);
      // A press in the field places the caret, also inside the selected text, and moves nothing.
      for (const [at, caret] of [
        [0.95, 7],
        [0.05, 0],
      ] as const) {
        const box = (await field.boundingBox())!;
        await page.mouse.click(box.x + box.width * at, box.y + box.height / 2);
        expect(await field.evaluate((el: HTMLTextAreaElement) => [el.selectionStart, el.selectionEnd])).toEqual([
          caret,
          caret,
        ]);
        await field.evaluate((el: HTMLTextAreaElement) => el.select());
      }
      expect(await nodePosition(page, '2')).toEqual({ x: 100, y: 150 });
      // Delete and Backspace edit the text; neither removes the node.
      await page.keyboard.press('End');
      await page.keyboard.press('Delete');
      await page.keyboard.press('Backspace');
      await page.keyboard.type('ed');
      await page.keyboard.press('Enter');
      await expect.poll(() => text.textContent()).toBe('Procesed');
      expect(await page.locator('.react-flow__node').count()).toBe(4);

      await text.dblclick();
      await page.keyboard.type('Nope');
      await page.keyboard.press('Escape');
      await expect.poll(() => text.textContent()).toBe('Procesed');
      let doc = await editor.saved();
      expect(doc.nodes.find((n) => n.id === '2')?.data?.label).toBe('Procesed');
      // The title loses its "*" once the host has answered the write.
      await expect.poll(edited).toBe(false);

      // Leaving the field unchanged still commits the text: a step of its own.
      const spot = await emptySpot(page);
      await text.dblclick();
      await page.mouse.click(spot.x, spot.y);
      await expect.poll(edited).toBe(true);
      await expect.poll(() => text.textContent()).toBe('Procesed');

      await text.dblclick();
      await page.keyboard.press('Backspace');
      await page.mouse.click(spot.x, spot.y);
      // An empty label shows the kind's fallback word.
      await expect.poll(() => text.textContent()).toBe('Node');
      doc = await editor.saved();
      expect(doc.nodes.find((n) => n.id === '2')?.data?.label).toBe('');

      // The decision's field is 70 px wide and commits its own id.
      const decision = page.locator(`${nodeSel('3')} .plotmarch-node-text`);
      await decision.dblclick();
      const decisionField = page.locator(`${nodeSel('3')} .plotmarch-node-field`);
      expect(await decisionField.evaluate((el) => (el as HTMLElement).offsetWidth)).toBe(70);
      await page.keyboard.type('Ok?');
      await page.keyboard.press('Enter');
      await expect.poll(() => decision.textContent()).toBe('Ok?');
      doc = await editor.saved();
      expect(doc.nodes.find((n) => n.id === '3')?.data?.label).toBe('Ok?');
      expect(doc.nodes.find((n) => n.id === '2')?.data?.label).toBe('');

      // Pressing in a field and dragging moves the node.
      await text.dblclick();
      const start = await centre(page, `${nodeSel('2')} .plotmarch-node-field`);
      await drag(page, start, { x: start.x + 60, y: start.y });
      expect((await nodePosition(page, '2')).x).toBeGreaterThan(100);
      doc = await editor.saved();
      expect(doc.nodes.find((n) => n.id === '2')?.data?.label).toBe('');
    } finally {
      await editor.close();
    }
  });

  it('edits a connection label in place; the double-click that opens the editor does not zoom', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await zoomToOne(page);
      const label = page.locator('.plotmarch-edge-label[data-edge-id="e1-3"]');
      // Dragging on a label pans the canvas.
      const before = await viewport(page);
      const grab = await centre(page, '.plotmarch-edge-label[data-edge-id="e1-3"]');
      await drag(page, grab, { x: grab.x + 30, y: grab.y - 10 });
      const after = await viewport(page);
      expect(after.x - before.x).toBeCloseTo(30, 2);
      expect(after.y - before.y).toBeCloseTo(-10, 2);
      const at = await centre(page, '.plotmarch-edge-label[data-edge-id="e1-3"]');
      await page.mouse.dblclick(at.x, at.y);
      const field = page.locator('.plotmarch-edge-field');
      await expect.poll(() => field.evaluate((el) => el === document.activeElement)).toBe(true);
      // A double-click zoom would be scheduled by now and is waited out; the view has not moved.
      await canvasAtRest(page);
      expect(await viewport(page)).toEqual(after);
      await page.keyboard.type('yes');
      await page.keyboard.press('Enter');
      await expect.poll(() => label.textContent()).toBe('yes');
      let doc = await editor.saved();
      expect(doc.edges.find((e) => e.id === 'e1-3')?.label).toBe('yes');

      // Emptied, the label leaves an invisible 20 × 12 box that still opens the editor.
      await page.mouse.dblclick(at.x, at.y);
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Enter');
      await expect
        .poll(() => label.evaluate((el) => [(el as HTMLElement).offsetWidth, (el as HTMLElement).offsetHeight]))
        .toEqual([20, 12]);
      doc = await editor.saved();
      expect(doc.edges.find((e) => e.id === 'e1-3')?.label).toBe('');
      const empty = await centre(page, '.plotmarch-edge-label[data-edge-id="e1-3"]');
      await page.mouse.dblclick(empty.x, empty.y);
      await expect.poll(() => field.inputValue()).toBe('');
    } finally {
      await editor.close();
    }
  });
});

describe('canvas drawings', () => {
  const markerKinds = [
    'none',
    'open-arrow',
    'filled-arrow',
    'hollow-triangle',
    'hollow-diamond',
    'filled-diamond',
    'hollow-diamond-arrow',
    'filled-diamond-arrow',
  ];
  const node = (
    id: string,
    type: string | undefined,
    label: string,
    x: number,
    y: number,
    extra: Record<string, string> = {},
  ): FlowNode => ({
    id,
    ...(type ? { type } : {}),
    data: { label, color: '', borderColor: '#334155', description: '', ...extra },
    position: { x, y },
  });
  const doc: Doc = {
    nodes: [
      node('s', 'input', 'Start', 0, 0),
      node('p', undefined, 'Process', 200, 0, { color: '#10B981', borderColor: '' }),
      node('c', 'condition', 'Decision', 400, 0, { borderStyle: 'dashed' }),
      node('e', 'output', '', 600, 0, { borderStyle: 'dashed' }),
      ...markerKinds.map((_, i) => node(`a${i}`, undefined, `from ${i}`, i * 180, 200)),
      ...markerKinds.map((_, i) => node(`b${i}`, undefined, `to ${i}`, i * 180, 360)),
      node('u', 'output', 'Below', 0, 110),
    ],
    edges: [
      ...markerKinds.map((markerType, i) => ({
        id: `m${i}`,
        source: `a${i}`,
        target: `b${i}`,
        type: 'editable',
        data: { markerType, ...(i === 2 ? { lineStyle: 'dotted' } : i === 3 ? { lineStyle: 'dashed' } : {}) },
        label: markerType,
      })),
      {
        id: 'st',
        source: 's',
        target: 'u',
        type: 'step',
        data: { markerType: 'filled-arrow', lineStyle: 'dashed' },
        label: 'plain',
      },
    ],
  };

  it('draws each node kind and marker kind; a selected node keeps its look inside a ring', async () => {
    const editor = await open({ doc });
    const { page } = editor;
    try {
      await mkdir(SHOTS, { recursive: true });
      await page.locator('.react-flow__controls-fitview').click();
      await canvasAtRest(page);
      await page.mouse.move(2, 400);
      await page.screenshot({ path: `${SHOTS}drawings.png` });

      expect(await page.locator(`${nodeSel('e')} .plotmarch-node-text`).textContent()).toBe('Output');
      expect(
        await page
          .locator(nodeSel('p'))
          .evaluate((el) => [
            el.getBoundingClientRect().width,
            (el as HTMLElement).offsetWidth,
            (el as HTMLElement).offsetHeight,
          ]),
      ).toEqual([expect.any(Number), 150, 48]);
      expect(
        await page
          .locator(`${nodeSel('e')} .plotmarch-rect`)
          .evaluate((el) => [getComputedStyle(el).borderTopStyle, getComputedStyle(el).borderTopWidth]),
      ).toEqual(['dashed', '1px']);
      const filled = page.locator(`${nodeSel('p')} .plotmarch-rect`);
      expect(
        await filled.evaluate((el) => [
          getComputedStyle(el).backgroundColor,
          getComputedStyle(el).color,
          getComputedStyle(el).borderTopColor,
        ]),
      ).toEqual(['rgb(16, 185, 129)', 'rgb(255, 255, 255)', 'rgb(16, 185, 129)']);
      expect(
        await page.locator(`${nodeSel('c')} polygon:not(.plotmarch-selection-ring)`).getAttribute('stroke-dasharray'),
      ).toBe('6 3');

      const shapes = await page
        .locator('.plotmarch-marker')
        .evaluateAll((els) =>
          els.map(
            (e) =>
              `${e.closest('.react-flow__edge')?.getAttribute('data-id')}:${e.getAttribute('data-shape')}:${e.classList.contains('plotmarch-marker-source') ? 'source' : 'target'}`,
          ),
        );
      expect(shapes.sort()).toEqual(
        [
          'm1:open-arrow:target',
          'm2:filled-arrow:target',
          'm3:hollow-triangle:target',
          'm4:hollow-diamond:target',
          'm5:filled-diamond:target',
          'm6:open-arrow:target',
          'm6:hollow-diamond:source',
          'm7:open-arrow:target',
          'm7:filled-diamond:source',
        ].sort(),
      );
      expect(
        await page
          .locator(`${edgeSel('m2')} .plotmarch-edge-line`)
          .evaluate((el) => getComputedStyle(el).strokeDasharray),
      ).toBe('2px, 4px');

      // A plain step drawing straight below: one vertical line, grey, no markers or dashes.
      const step = page.locator(`${edgeSel('st')} .react-flow__edge-path`);
      const xs = new Set([...((await step.getAttribute('d')) ?? '').matchAll(/(-?[\d.]+),-?[\d.]+/g)].map((m) => m[1]));
      expect(xs.size).toBe(1);
      expect(
        await step.evaluate((el) => [
          getComputedStyle(el).stroke,
          getComputedStyle(el).strokeWidth,
          getComputedStyle(el).strokeDasharray,
        ]),
      ).toEqual(['rgb(177, 177, 183)', '1px', 'none']);
      expect(await page.locator(`${edgeSel('st')} polygon`).count()).toBe(0);
      expect(await page.locator(`${edgeSel('st')} .react-flow__edge-text`).textContent()).toBe('plain');

      // The handle style changes every handle at once: 9 px with the hollow style.
      const bottom = page.locator(handle('s', 'bottom'));
      expect(await bottom.evaluate((el) => (el as HTMLElement).offsetWidth)).toBe(12);
      await page.getByRole('button', { name: 'Hollow Black' }).click();
      await expect.poll(() => bottom.evaluate((el) => (el as HTMLElement).offsetWidth)).toBe(9);
      expect(
        await bottom.evaluate((el) => [getComputedStyle(el).backgroundColor, getComputedStyle(el).borderTopColor]),
      ).toEqual(['rgb(255, 255, 255)', 'rgb(51, 51, 51)']);

      const box = (await page.locator(nodeSel('s')).boundingBox())!;
      const around = { x: box.x - 8, y: box.y - 8, width: box.width + 16, height: box.height + 16 };
      // The node less its outermost pixel: at a fitted zoom the node's edge falls between pixels, where the
      // ring's smoothing reaches.
      const inside = { x: box.x + 1, y: box.y + 1, width: box.width - 2, height: box.height - 2 };
      const plain = await page.screenshot({ clip: inside });
      const plainAround = await page.screenshot({ clip: around });
      await page.locator(`${nodeSel('s')} .plotmarch-node-text`).click();
      await page.mouse.move(2, 400);
      await expect.poll(() => page.locator(`${nodeSel('s')}.selected`).count()).toBe(1);
      // The handles shown under the pointer fade out before the drawing is compared.
      await canvasAtRest(page);
      expect(await page.locator(`${nodeSel('s')}.selected`).count()).toBe(1);
      // The shape itself looks as before; the ring around it shows the selection.
      expect((await page.screenshot({ clip: inside })).equals(plain)).toBe(true);
      expect((await page.screenshot({ clip: around })).equals(plainAround)).toBe(false);
    } finally {
      await editor.close();
    }
  });

  it('attaches connections at the outer edge of the handles, following the handle style', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      await zoomToOne(page);
      // e1-2 enters Process (100, 150) on its top: 4 px gap plus half the handle's outer diameter.
      // e1-3 enters the diamond's 140 × 80 box at (400, 150) the same way.
      const ends = async () =>
        Promise.all(
          ['e1-2', 'e1-3'].map(async (id) => {
            const d = (await page.locator(`${edgeSel(id)} .plotmarch-edge-line`).getAttribute('d')) ?? '';
            return d
              .split(' ')
              .at(-1)!
              .split(',')
              .map((v) => Math.round(Number(v) * 10) / 10);
          }),
        );
      expect(await ends()).toEqual([
        [175, 140],
        [470, 140],
      ]);
      await page.getByRole('button', { name: 'Hollow Black' }).click();
      await expect.poll(ends).toEqual([
        [175, 141.5],
        [470, 141.5],
      ]);

      // Nodes outside the view are not drawn; a style chosen meanwhile still holds when they come back.
      const pane = (await page.locator('.react-flow__pane').boundingBox())!;
      const from = { x: pane.x + pane.width - 20, y: pane.y + 250 };
      const away = { x: pane.x + 20, y: from.y };
      await drag(page, from, away);
      await expect.poll(() => page.locator(nodeSel('2')).count()).toBe(0);
      await page.getByRole('button', { name: 'Light Gray' }).click();
      await drag(page, away, from);
      await expect.poll(ends).toEqual([
        [175, 140],
        [470, 140],
      ]);
    } finally {
      await editor.close();
    }
  });

  it('draws opened nodes with their sizes at once, as the page measures them, connections on the handles', async () => {
    // Every kind; rectangles of one to five lines (five lines of 26.1 px end on half a pixel), Chinese,
    // an empty label; connections on each kind of handle. The file carries no sizes.
    const long = 'validate the payment record before the invoice is signed and sent to the customer account';
    const kinds: [string, string | undefined, string][] = [
      ['k0', 'input', 'Start'],
      ['k1', undefined, long],
      ['k2', 'output', ''],
      ['k3', 'condition', 'value > 10 and the customer account is verified'],
      ['k4', 'data', '读取订单数据并检查库存'],
      ['k5', 'document', 'Report'],
      ['k6', 'subprocess', long],
      ['k7', 'preparation', 'Set up'],
      ['k8', 'database', 'Orders'],
      ['k9', undefined, 'two words over two lines of the box'],
    ];
    const sized: Doc = {
      nodes: kinds.map(([id, type, label], i) => node(id, type, label, (i % 5) * 220, Math.floor(i / 5) * 240)),
      edges: [
        ['k0', null, 'k1', null],
        ['k1', 'right-out', 'k3', 'left-in'],
        ['k3', 'right-out', 'k4', 'left-in'],
        ['k4', null, 'k2', null],
        ['k5', 'left-out', 'k6', 'right-in'],
        ['k6', null, 'k7', null],
        ['k7', 'right-out', 'k8', 'left-in'],
        ['k8', 'left-out', 'k9', 'right-in'],
        ['k9', null, 'k5', null],
      ].map(([source, sourceHandle, target, targetHandle], i) => ({
        id: `x${i}`,
        source: source!,
        target: target!,
        ...(sourceHandle ? { sourceHandle } : {}),
        ...(targetHandle ? { targetHandle } : {}),
        type: 'editable',
        data: { markerType: 'none' },
      })),
    };
    // Any node drawn hidden (waiting to be measured) from the Open on is noted.
    const watchHidden = (page: Page) =>
      page.evaluate(() => {
        const seen: string[] = [];
        (window as unknown as { hiddenNodes: string[] }).hiddenNodes = seen;
        new MutationObserver(() => {
          for (const el of document.querySelectorAll<HTMLElement>('.react-flow__node'))
            if (el.style.visibility === 'hidden') seen.push(el.dataset.id ?? '');
        }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['style'] });
      });
    const editor = await open({ doc: sized, beforeOpen: watchHidden });
    const { page } = editor;
    try {
      await page.getByRole('button', { name: 'Fit View' }).click();
      await canvasAtRest(page);
      expect(await page.evaluate(() => (window as unknown as { hiddenNodes: string[] }).hiddenNodes)).toEqual([]);
      const ends: EdgeEnds[] = sized.edges.map((e) => ({
        id: e.id,
        source: e.source,
        target: e.target,
        sourceHandle: e.sourceHandle ?? null,
        targetHandle: e.targetHandle ?? null,
      }));
      const drawn = await page.evaluate((edges: EdgeEnds[]) => {
        const m = /translate\((-?[\d.e-]+)px, (-?[\d.e-]+)px\) scale\(([\d.e-]+)\)/.exec(
          document.querySelector<HTMLElement>('.react-flow__viewport')!.style.transform,
        )!;
        const [tx, ty, zoom] = [Number(m[1]), Number(m[2]), Number(m[3])];
        const origin = document.querySelector('.react-flow')!.getBoundingClientRect();
        const flow = (x: number, y: number) => [(x - origin.left - tx) / zoom, (y - origin.top - ty) / zoom];
        const sizes = Object.fromEntries(
          [...document.querySelectorAll<HTMLElement>('.react-flow__node')].map((el) => [
            el.dataset.id,
            { width: el.offsetWidth, height: el.offsetHeight },
          ]),
        );
        // Where a connection meets its handle: the outer edge of the circle as the page lays it out.
        const outer = (node: string, role: string, id: string | null) => {
          const el = [
            ...document.querySelectorAll(`.react-flow__node[data-id="${node}"] .react-flow__handle.${role}`),
          ].find((h) => h.getAttribute('data-handleid') === (id ?? null))!;
          const r = el.getBoundingClientRect();
          switch (el.getAttribute('data-handlepos')) {
            case 'top':
              return flow(r.left + r.width / 2, r.top);
            case 'bottom':
              return flow(r.left + r.width / 2, r.bottom);
            case 'left':
              return flow(r.left, r.top + r.height / 2);
            default:
              return flow(r.right, r.top + r.height / 2);
          }
        };
        const ends = edges.map((edge) => {
          const d = document
            .querySelector(`.react-flow__edge[data-id="${edge.id}"] .plotmarch-edge-line`)!
            .getAttribute('d')!;
          const numbers = d.match(/-?[\d.]+(?:e-?\d+)?/g)!.map(Number);
          return {
            id: edge.id,
            drawn: [numbers.slice(0, 2), numbers.slice(-2)],
            handles: [outer(edge.source, 'source', edge.sourceHandle), outer(edge.target, 'target', edge.targetHandle)],
          };
        });
        return { sizes, ends };
      }, ends);
      expect(Object.keys(drawn.sizes).sort()).toEqual(kinds.map(([id]) => id));
      for (const end of drawn.ends) {
        for (const [i, point] of end.drawn.entries()) {
          expect(point[0], `${end.id} ${i}`).toBeCloseTo(end.handles[i]![0]!, 1);
          expect(point[1], `${end.id} ${i}`).toBeCloseTo(end.handles[i]![1]!, 1);
        }
      }
      // The records hold the sizes the page measures, as they would after drawing every node.
      const saved = await editor.saved();
      expect(Object.fromEntries(saved.nodes.map((n) => [n.id, n.measured]))).toEqual(drawn.sizes);
      expect(drawn.sizes.k1!.height).toBeGreaterThan(drawn.sizes.k9!.height);
    } finally {
      await editor.close();
    }
  });

  it('shows every handle of the node under the pointer, and handles in use all the time', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      const opacities = (node: string) => handleOpacities(page, node);
      await page.mouse.move(2, 400);
      // Process: only its top handle is used (by e1-2); the left and right points are an in/out pair each.
      await expect.poll(() => opacities('2')).toEqual(['1', '0', '0', '0', '0', '0']);
      expect(await page.locator(handle('2', 'top')).evaluate((e) => getComputedStyle(e).transition)).toBe(
        'opacity 0.15s',
      );
      const box = (await page.locator(nodeSel('2')).boundingBox())!;
      await page.mouse.move(box.x + 4, box.y + box.height - 4);
      await expect.poll(() => opacities('2')).toEqual(['1', '1', '1', '1', '1', '1']);

      await page.mouse.move(2, 400);
      const edge = page.locator(edgeSel('e1-2'));
      await edge.focus();
      await page.keyboard.press('Enter');
      await page.keyboard.press('Delete');
      await expect.poll(() => page.locator(edgeSel('e1-2')).count()).toBe(0);
      await expect.poll(() => opacities('2')).toEqual(['0', '0', '0', '0', '0', '0']);
    } finally {
      await editor.close();
    }
  });

  it('after a label edit, shows the handles while selected or under the pointer only', async () => {
    const editor = await open();
    const { page } = editor;
    try {
      const opacities = (node: string) => handleOpacities(page, node);
      await zoomToOne(page);
      await page.locator(`${nodeSel('2')} .plotmarch-node-text`).dblclick();
      await page.keyboard.type(' and more');
      await page.keyboard.press('Enter');
      // Still under the pointer, and selected.
      await expect.poll(() => opacities('2')).toEqual(['1', '1', '1', '1', '1', '1']);
      await page.mouse.move(2, 400, { steps: 4 });
      await expect.poll(() => opacities('2')).toEqual(['1', '1', '1', '1', '1', '1']);
      const spot = await emptySpot(page);
      await page.mouse.click(spot.x, spot.y);
      await page.mouse.move(2, 400, { steps: 4 });
      // Deselected and away: only the handle in use (the top one) shows.
      await expect.poll(() => opacities('2')).toEqual(['1', '0', '0', '0', '0', '0']);
    } finally {
      await editor.close();
    }
  });

  it('draws unknown kinds as process steps and skips undrawable connections, silently', async () => {
    const messages: string[] = [];
    const odd: Doc = {
      nodes: [
        { id: 'a', type: 'hexagon', data: { label: '' }, position: { x: 0, y: 0 }, style: { background: '#E11D48' } },
        { id: 'b', data: { label: 'B' }, position: { x: 0, y: 150 } },
      ],
      edges: [
        { id: 'ok', source: 'a', target: 'b', type: 'wiggly', sourceHandle: '' },
        { id: 'badhandle', source: 'b', sourceHandle: 'left-in', target: 'a', targetHandle: 'left-in' },
      ],
    };
    const editor = await open({ doc: odd });
    const { page } = editor;
    try {
      page.on('console', (m) => messages.push(m.text()));
      await page.locator('.react-flow__controls-fitview').click();
      await canvasAtRest(page);
      expect(await page.locator(`${nodeSel('a')} .plotmarch-handle`).count()).toBe(6);
      expect(await page.locator(`${nodeSel('a')} .plotmarch-node-text`).textContent()).toBe('Node');
      // The record's style (the last fill chosen) does not colour the drawing.
      expect(
        await page.locator(`${nodeSel('a')} .plotmarch-rect`).evaluate((el) => getComputedStyle(el).backgroundColor),
      ).toBe('rgb(255, 255, 255)');
      expect(await edgeIds(page)).toEqual(['ok']);
      expect(await page.locator(`${edgeSel('ok')} .plotmarch-standard-line`).count()).toBe(1);
      // A "" source handle draws from the bottom but is not in use: hidden while the pointer is away.
      expect(await page.locator(handle('a', 'bottom')).evaluate((el) => getComputedStyle(el).opacity)).toBe('0');
      const doc = await editor.saved();
      expect(doc.edges.map((e) => e.id)).toEqual(['ok', 'badhandle']);
      expect(messages).toEqual([]);
    } finally {
      await editor.close();
    }
  });

  it('draws a default connection on the curve of the own drawing, plain: grey, no markers, a label that only selects', async () => {
    const pair: Doc = {
      nodes: [
        node('a', undefined, 'a', 0, 0),
        node('b', undefined, 'b', 120, 200),
        node('c', undefined, 'c', 400, 0),
        node('d', undefined, 'd', 520, 200),
      ],
      edges: [
        {
          id: 'own',
          source: 'a',
          target: 'b',
          type: 'editable',
          data: { markerType: 'filled-arrow', lineStyle: 'dashed' },
        },
        {
          id: 'plain',
          source: 'c',
          target: 'd',
          type: 'default',
          label: 'plain',
          data: { markerType: 'filled-arrow', lineStyle: 'dashed' },
        },
      ],
    };
    const editor = await open({ doc: pair });
    const { page } = editor;
    try {
      await page.locator('.react-flow__controls-fitview').click();
      await canvasAtRest(page);
      const numbers = async (selector: string) =>
        [...((await page.locator(selector).getAttribute('d')) ?? '').matchAll(/-?[\d.]+/g)].map(
          (m) => Math.round(Number(m[0]) * 100) / 100,
        );
      const own = await numbers(`${edgeSel('own')} .plotmarch-edge-line`);
      const plain = await numbers(`${edgeSel('plain')} .react-flow__edge-path`);
      // The same curve, 400 px to the right.
      expect(plain).toEqual(own.map((v, i) => (i % 2 === 0 ? v + 400 : v)));

      const line = page.locator(`${edgeSel('plain')} .react-flow__edge-path`);
      const look = () =>
        line.evaluate((el) => [
          getComputedStyle(el).stroke,
          getComputedStyle(el).strokeWidth,
          getComputedStyle(el).strokeDasharray,
        ]);
      expect(await look()).toEqual(['rgb(177, 177, 183)', '1px', 'none']);
      expect(await page.locator(`${edgeSel('plain')} polygon`).count()).toBe(0);
      const text = page.locator(`${edgeSel('plain')} .react-flow__edge-text`);
      expect(await text.evaluate((el) => [getComputedStyle(el).fontSize, getComputedStyle(el).fill])).toEqual([
        '10px',
        'rgb(0, 0, 0)',
      ]);

      // Over an end grip the line darkens a little.
      const grip = await centre(page, `${edgeSel('plain')} .react-flow__edgeupdater-target`);
      await page.mouse.move(grip.x, grip.y);
      await expect.poll(look).toEqual(['rgb(119, 119, 119)', '1px', 'none']);

      // Its label selects it; a double-click neither opens an editor nor zooms.
      const before = await viewport(page);
      const label = await centre(page, `${edgeSel('plain')} .react-flow__edge-textbg`);
      await page.mouse.click(label.x, label.y);
      await expect.poll(() => page.locator(edgeSel('plain')).getAttribute('class')).toContain('selected');
      expect((await look())[0]).toBe('rgb(85, 85, 85)');
      await page.mouse.dblclick(label.x, label.y);
      // A double-click zoom would be scheduled by now and is waited out.
      await canvasAtRest(page);
      expect(await page.locator('.plotmarch-edge-field').count()).toBe(0);
      expect(await viewport(page)).toEqual(before);
    } finally {
      await editor.close();
    }
  });

  describe('layers', () => {
    // Two connections from A straight down to B pass through L (under the label) and C.
    const stack: Doc = {
      nodes: [
        node('A', undefined, 'A', 0, 0),
        node('L', undefined, 'L', 0, 150),
        node('C', undefined, 'C', 0, 200),
        node('B', undefined, 'B', 0, 300),
      ],
      edges: [
        { id: 'own', source: 'A', target: 'B', type: 'editable', label: 'over' },
        { id: 'plain', source: 'A', target: 'B', type: 'straight' },
      ],
    };
    /** The node, label or connection drawn on top at the centre of `selector`'s box. */
    const topAt = (page: Page, selector: string) =>
      page.locator(selector).evaluate((el) => {
        const r = el.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        const item = hit?.closest('.react-flow__node, .react-flow__edge, .plotmarch-edge-label');
        return item?.getAttribute('data-id') ?? item?.getAttribute('data-edge-id') ?? null;
      });

    it.each([
      ['the own drawing selected', 'own'],
      ['the plain drawing selected', 'plain'],
      ['their source node selected', 'A'],
    ])('connections stay below an unselected node with %s', async (_name, selected) => {
      const editor = await open({ doc: stack });
      const { page } = editor;
      try {
        await page.locator('.react-flow__controls-fitview').click();
        await canvasAtRest(page);
        const item = page.locator(selected === 'A' ? nodeSel('A') : edgeSel(selected));
        await item.focus();
        await page.keyboard.press('Enter');
        await expect.poll(() => item.getAttribute('class')).toContain('selected');
        expect(await topAt(page, nodeSel('C'))).toBe('C');
      } finally {
        await editor.close();
      }
    });

    it('labels lie above unselected nodes and below a selected one', async () => {
      const editor = await open({ doc: stack });
      const { page } = editor;
      try {
        await page.locator('.react-flow__controls-fitview').click();
        await canvasAtRest(page);
        const label = '.plotmarch-edge-label[data-edge-id="own"]';
        expect(await topAt(page, label)).toBe('own');
        const box = (await page.locator(nodeSel('L')).boundingBox())!;
        await page.mouse.click(box.x + 8, box.y + box.height / 2);
        await expect.poll(() => page.locator(nodeSel('L')).getAttribute('class')).toContain('selected');
        expect(await topAt(page, label)).toBe('L');
      } finally {
        await editor.close();
      }
    });
  });

  describe('background and overview map', () => {
    /** The view rectangle in canvas coordinates, and the canvas area's size. */
    const viewRect = async (page: Page) => {
      const v = await viewport(page);
      const area = (await page.locator('.react-flow').boundingBox())!;
      return { v, area, rect: [-v.x / v.zoom, -v.y / v.zoom, area.width / v.zoom, area.height / v.zoom] };
    };
    const numbers = (text: string | null) =>
      [...(text ?? '').matchAll(/-?[\d.]+(?:e-?\d+)?/g)].map((m) => Number(m[0]));
    const near = (got: number[], want: number[]) => {
      expect(got).toHaveLength(want.length);
      // Both sides come from the view's transform, whose zoom has five places: at a fitted zoom such as
      // 1.41983 the rounding shows in the third.
      got.forEach((g, i) => expect(g).toBeCloseTo(want[i], 2));
    };

    const centreOf = (n: FlowNode) => ({
      x: n.position.x + (n.measured?.width ?? 0) / 2,
      y: n.position.y + (n.measured?.height ?? 0) / 2,
    });
    /** The overview bitmap's pixel (r, g, b, a) at each canvas point, through the map's view box. */
    const mapColours = (page: Page, points: { x: number; y: number }[]) =>
      page.evaluate((points) => {
        const map = document.querySelector('.plotmarch-minimap')!;
        const [x, y, w, h] = map.querySelector('svg')!.getAttribute('viewBox')!.split(' ').map(Number);
        const bitmap = map.querySelector('canvas')!;
        const context = bitmap.getContext('2d')!;
        return points.map((p) => [
          ...context.getImageData(
            Math.floor(((p.x - x!) / w!) * bitmap.width),
            Math.floor(((p.y - y!) / h!) * bitmap.height),
            1,
            1,
          ).data,
        ]);
      }, points);

    it('the pattern pans and zooms with the view and follows the chosen variant', async () => {
      const editor = await open();
      const { page } = editor;
      try {
        const pattern = page.locator('.plotmarch-background pattern');
        const check = async () => {
          const { v } = await viewRect(page);
          const cell = 20 * v.zoom;
          // The drawn transform is rounded to a few digits.
          expect(Number(await pattern.getAttribute('width'))).toBeCloseTo(cell, 3);
          // Anchored at the view's offset modulo the cell.
          for (const [attr, offset] of [
            ['x', v.x],
            ['y', v.y],
          ] as const) {
            const steps = (offset - Number(await pattern.getAttribute(attr))) / cell;
            expect(Math.abs(steps - Math.round(steps))).toBeLessThan(1e-3);
          }
        };
        await check();
        const spot = await emptySpot(page);
        await page.mouse.move(spot.x, spot.y);
        await page.mouse.wheel(0, 300);
        await canvasAtRest(page);
        await drag(page, spot, { x: spot.x + 37, y: spot.y + 11 });
        await check();

        const select = page.locator('.pm-side-panel select');
        await select.selectOption('lines');
        expect(await pattern.locator('path').getAttribute('stroke')).toBe('#eee');
        await select.selectOption('none');
        expect(await page.locator('.plotmarch-background').count()).toBe(0);
      } finally {
        await editor.close();
      }
    });

    it('the overview map draws nodes in their fill, dims all but the view and ignores the pointer', async () => {
      const editor = await open({ doc });
      const { page } = editor;
      try {
        const map = page.locator('.plotmarch-minimap');
        expect(await map.locator('title').textContent()).toBe('Mini Map');
        const { area, rect } = await viewRect(page);
        const box = (await map.boundingBox())!;
        expect([
          box.width,
          box.height,
          area.x + area.width - box.x - box.width,
          area.y + area.height - box.y - box.height,
        ]).toEqual([200, 150, 15, 15]);
        // Each node in its fill where the map shows it, nothing around the nodes.
        const saved = await editor.saved();
        const colours = await mapColours(page, saved.nodes.map(centreOf));
        expect(colours).toEqual(saved.nodes.map((n) => (n.id === 'p' ? [16, 185, 129, 255] : [238, 238, 238, 255])));
        expect(
          await mapColours(page, [
            { x: -60, y: -60 },
            { x: 180, y: 20 },
          ]),
        ).toEqual([
          [0, 0, 0, 0],
          [0, 0, 0, 0],
        ]);
        const mask = map.locator('.react-flow__minimap-mask');
        expect(await mask.evaluate((e) => getComputedStyle(e).fill)).toBe('rgba(0, 0, 0, 0.1)');
        near(numbers(await mask.getAttribute('d')).slice(5, 9), rect);

        const before = await viewport(page);
        const mid = { x: box.x + 100, y: box.y + 75 };
        await page.mouse.move(mid.x, mid.y);
        await page.mouse.wheel(0, -400);
        await drag(page, mid, { x: mid.x - 60, y: mid.y - 40 });
        await page.mouse.click(box.x + 20, box.y + 20);
        // Whatever the wheel, drag or click started would be under way three drawn frames later.
        await canvasAtRest(page);
        expect(await viewport(page)).toEqual(before);
      } finally {
        await editor.close();
      }
    });

    it('the overview map shows a dragged node where it was dropped', async () => {
      const editor = await open({ doc });
      const { page } = editor;
      try {
        const green = [16, 185, 129, 255];
        const before = (await editor.saved()).nodes.find((n) => n.id === 'p')!;
        expect(await mapColours(page, [centreOf(before)])).toEqual([green]);
        const box = (await page.locator(nodeSel('p')).boundingBox())!;
        const from = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
        const { v } = await viewRect(page);
        await drag(page, from, { x: from.x, y: from.y - 160 * v.zoom });
        const after = (await editor.saved()).nodes.find((n) => n.id === 'p')!;
        expect(after.position.y).toBeLessThan(before.position.y - 100);
        expect(await mapColours(page, [centreOf(after), centreOf(before)])).toEqual([green, [0, 0, 0, 0]]);
      } finally {
        await editor.close();
      }
    });

    it('the overview map of an empty diagram shows only the view rectangle with its margin', async () => {
      const editor = await open({ doc: { nodes: [], edges: [] } });
      const { page } = editor;
      try {
        const map = page.locator('.plotmarch-minimap');
        expect(await mapNodeCount(page)).toBe(0);
        const { rect } = await viewRect(page);
        const [x, y, w, h] = rect;
        const u = Math.max(w / 200, h / 150);
        near(numbers(await map.locator('svg').getAttribute('viewBox')), [
          x - (200 * u - w) / 2 - 5 * u,
          y - (150 * u - h) / 2 - 5 * u,
          210 * u,
          160 * u,
        ]);
        near(numbers(await map.locator('.react-flow__minimap-mask').getAttribute('d')).slice(5, 9), rect);
      } finally {
        await editor.close();
      }
    });
  });

  it('shows the page background through the canvas, dark with a dark colour preference', async () => {
    const editor = await open();
    try {
      await editor.page.emulateMedia({ colorScheme: 'dark' });
      // The theme follows the preference from a media listener, a task after the change.
      await editor.page.waitForFunction(
        () => getComputedStyle(document.documentElement).backgroundColor === 'rgb(22, 23, 29)',
        undefined,
        { timeout: 5000 },
      );
      const colours = await editor.page.evaluate(() => [
        getComputedStyle(document.documentElement).backgroundColor,
        getComputedStyle(document.querySelector('.react-flow')!).backgroundColor,
        getComputedStyle(document.querySelector('.react-flow__background')!).backgroundColor,
      ]);
      expect(colours).toEqual(['rgb(22, 23, 29)', 'rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)']);
    } finally {
      await editor.close();
    }
  });
});
