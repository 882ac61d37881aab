// What the user sees: whole-diagram exports, the selection ring, branch sides kept by the layout, label
// double-clicks that only edit, and condition text that stays inside its diamond.
import { readFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { generateDocument } from '../../bench/generate';
import { ORDER_HANDLING } from './charts';
import { pngSize } from '../shared/png';
import {
  canvasAtRest,
  openEditor,
  pngPixels,
  usePageBrowser,
  type EditorPage,
  type HostCall,
  mapNodeCount,
} from './harness';

const chromium = usePageBrowser();
const FIXTURES = new URL('./fixtures/', import.meta.url);

interface Opened extends EditorPage {
  /** Every image the page wrote: SVG text or Base64 PNG. */
  images(): string[];
}

/** An editor showing `doc` (opened through Open), or the start-up sample; image saves are recorded. */
async function editorWith(
  doc: unknown | null,
  extra?: (call: HostCall) => { value: unknown } | undefined,
): Promise<Opened> {
  const text = doc === null ? '' : JSON.stringify(doc);
  const editor = await openEditor(chromium.browser, chromium.url, {
    host: (call) => {
      const own = extra?.(call);
      if (own) return own;
      switch (call.name) {
        case 'open_file_dialog':
          return { value: '/d/chart.pmarch' };
        case 'load_flowchart':
          return { value: text };
        case 'save_image_dialog':
          return { value: '/d/picture' };
        default:
          return { value: null };
      }
    },
  });
  editor.page.on('dialog', (d) => void d.dismiss());
  await editor.page.waitForFunction(() => performance.getEntriesByName('plotmarch:ready').length > 0);
  if (doc !== null) {
    const count = (doc as { nodes: unknown[] }).nodes.length;
    await editor.page.getByRole('button', { name: 'Open', exact: true }).click();
    // Only nodes in view are drawn; the overview map draws every node that has its size.
    await expect.poll(() => mapNodeCount(editor.page), { timeout: 20_000 }).toBe(count);
    // Nodes are shown once measured.
    await expect
      .poll(() =>
        editor.page
          .locator('.react-flow__node')
          .evaluateAll((els) => els.every((e) => getComputedStyle(e).visibility !== 'hidden')),
      )
      .toBe(true);
  }
  return Object.assign(editor, {
    images: () =>
      editor.calls
        .filter((c) => c.name === 'save_text_file' || c.name === 'save_binary_file')
        .map((c) => String(c.args.content ?? c.args.base64Data)),
  });
}

async function exportImage(editor: Opened, button: 'SVG' | 'PNG'): Promise<string> {
  const before = editor.images().length;
  await editor.page.getByRole('button', { name: button, exact: true }).click();
  await expect.poll(() => editor.images().length, { timeout: 30_000 }).toBe(before + 1);
  return editor.images()[before]!;
}

function canvasArea(page: Page) {
  return page
    .locator('.react-flow')
    .evaluate((el) => ({ width: (el as HTMLElement).offsetWidth, height: (el as HTMLElement).offsetHeight }));
}

/** Places the SVG in the page and reads its size, every node's box and text, and the credit line. */
function readSvg(page: Page, svg: string) {
  return page.evaluate((text) => {
    const host = document.createElement('div');
    host.style.cssText = 'position:fixed;left:0;top:0;z-index:99999';
    host.innerHTML = text;
    document.body.appendChild(host);
    const root = host.querySelector('svg')!;
    const frame = root.getBoundingClientRect();
    const nodes = [...root.querySelectorAll('g.nodes > g, g.selected-nodes > g')].map((g) => {
      const r = g.getBoundingClientRect();
      return {
        text: [...g.querySelectorAll('tspan')].map((t) => t.textContent).join(''),
        box: [r.left - frame.left, r.top - frame.top, r.right - frame.left, r.bottom - frame.top],
      };
    });
    const credit = root.lastElementChild!.firstElementChild!;
    const out = {
      size: [root.getAttribute('width'), root.getAttribute('height'), root.getAttribute('viewBox')],
      nodes,
      credit: [credit.getAttribute('x'), credit.getAttribute('y')],
    };
    host.remove();
    return out;
  }, svg);
}

describe('exports of the whole drawing', () => {
  it('export a 300-node map whole: every label, every node inside the picture, the credit line centred below', async () => {
    const doc = generateDocument(300, 7);
    const editor = await editorWith(doc);
    try {
      const svg = await exportImage(editor, 'SVG');
      const area = await canvasArea(editor.page);
      const read = await readSvg(editor.page, svg);
      const [w, h] = [Number(read.size[0]), Number(read.size[1])];
      expect(read.size[2]).toBe(`0 0 ${w} ${h}`);
      // Larger than the canvas area: the map does not fit at zoom 0.5.
      expect(w * h).toBeGreaterThan(area.width * area.height);
      const squash = (s: string) => s.replace(/\s+/g, '');
      expect(read.nodes.map((n) => squash(n.text)).sort()).toEqual(doc.nodes.map((n) => squash(n.data.label)).sort());
      for (const { box } of read.nodes) {
        expect(box[0]).toBeGreaterThanOrEqual(0);
        expect(box[1]).toBeGreaterThanOrEqual(0);
        expect(box[2]).toBeLessThanOrEqual(w);
        expect(box[3]).toBeLessThanOrEqual(h);
      }
      const f = Math.max(12, Math.min(w / 60, 16));
      expect(read.credit.map(Number)).toEqual([w / 2, h - f - 4]);
      // Every node lies above the credit line's footer.
      expect(Math.max(...read.nodes.map((n) => n.box[3]!))).toBeLessThanOrEqual(h - 28 - 24 + 1);
      // The PNG is the same picture at the chosen scale (1×: at 3× it is a picture of hundreds of megapixels).
      await editor.page.getByRole('button', { name: '1×', exact: true }).click();
      const b64 = await exportImage(editor, 'PNG');
      const bytes = Buffer.from(b64, 'base64');
      expect(pngSize(bytes)).toEqual({ width: w, height: h });
    } finally {
      await editor.close();
    }
  });

  it.each([
    ['the start-up sample', null, 'sample-export.svg'],
    ['the order-handling chart', ORDER_HANDLING, 'order-handling-export.svg'],
  ])(
    'export %s, which fits, as the same drawing as before, only cropped and without handles',
    async (_name, doc, fixture) => {
      const editor = await editorWith(doc);
      try {
        const svg = await exportImage(editor, 'SVG');
        // The chart's layers, in canvas coordinates, between the view transform and the credit line.
        const layers = (text: string) => /<g transform="[^"]*">(.*?)<\/g><g font-family/.exec(text)![1]!;
        const before = readFileSync(new URL(fixture, FIXTURES), 'utf8');
        expect(layers(svg)).toBe(layers(before).replace(/<circle[^>]*\/>/g, ''));
        expect(svg).not.toContain('<circle');
        // Cropped: zoom 1, the chart's size plus its margins, not the canvas area's.
        expect(svg).toMatch(/<g transform="translate\([-\d.e]+ [-\d.e]+\) scale\(1\)">/);
        const area = await canvasArea(editor.page);
        const width = Number(/ width="(\d+)"/.exec(svg)![1]);
        expect(width).toBeLessThan(area.width);
      } finally {
        await editor.close();
      }
    },
  );
});

describe('fits clear of the overlays', () => {
  it.each([
    ['start-up', null],
    [
      'Open of a chart drawn far from the view',
      {
        nodes: ORDER_HANDLING.nodes.map((n) => ({
          ...n,
          position: { x: n.position.x + 9000, y: n.position.y + 7000 },
        })),
        edges: ORDER_HANDLING.edges,
      },
    ],
  ])('%s leaves every node clear of the toolbar, the zoom controls and the overview map', async (_name, doc) => {
    const editor = await editorWith(doc);
    try {
      const { page } = editor;
      await page.waitForFunction(() => document.querySelectorAll('.react-flow__node').length > 0);
      await expect
        .poll(() =>
          page.evaluate(() => {
            const boxes = (selector: string) =>
              [...document.querySelectorAll(selector)].map((e) => e.getBoundingClientRect());
            const overlays = boxes('.plotmarch-toolbar, .plotmarch-zoom-controls, .plotmarch-minimap');
            const nodes = boxes('.react-flow__node');
            const canvas = document.querySelector('.react-flow')!.getBoundingClientRect();
            const hit = (a: DOMRect, b: DOMRect) =>
              a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
            return {
              shown: nodes.filter((n) => hit(n, canvas)).length,
              covered: nodes.filter((n) => overlays.some((o) => hit(n, o))).length,
            };
          }),
        )
        .toEqual({ shown: doc === null ? 4 : 8, covered: 0 });
    } finally {
      await editor.close();
    }
  });
});

describe('the first picture', () => {
  it('the canvas is first seen fitted, with every node and connection drawn as in the ready frame', async () => {
    // Each animation frame from the page's start notes the canvas as it is drawn then, while it is seen.
    const initScript = `
      window.__seen = [];
      const frame = () => {
        const canvas = document.querySelector('.react-flow');
        if (canvas && getComputedStyle(canvas).opacity !== '0') window.__seen.push(canvas.outerHTML);
        if (window.__seen.length < 3) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);`;
    const editor = await openEditor(chromium.browser, chromium.url, { initScript });
    try {
      const { page } = editor;
      await page.waitForFunction(() => performance.getEntriesByName('plotmarch:ready').length > 0);
      await canvasAtRest(page);
      const seen = await page.evaluate(() => (window as unknown as { __seen: string[] }).__seen);
      const ready = await page.locator('.react-flow').evaluate((e) => e.outerHTML);
      expect(seen.length).toBeGreaterThan(0);
      expect(ready).toMatch(/translate\([-\d.]+px, [-\d.]+px\) scale\(1\.\d+\)/);
      expect(ready.match(/class="react-flow__edge /g)?.length).toBe(3);
      for (const html of seen) expect(html).toBe(ready);
    } finally {
      await editor.close();
    }
  });
});

/** Pixels of the selection ring's colour in a PNG screenshot. */
async function ringPixels(page: Page, png: Buffer) {
  const { data } = await pngPixels(page, png.toString('base64'));
  let ring = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (Math.abs(data[i]! - 0x3b) + Math.abs(data[i + 1]! - 0x82) + Math.abs(data[i + 2]! - 0xf6) < 60) ring++;
  }
  return ring;
}

describe('selection', () => {
  it('rings a selected node and a selected diamond on screen, never in the export', async () => {
    const editor = await editorWith(null);
    const { page } = editor;
    try {
      const clipOf = async (id: string) => {
        const box = (await page.locator(`.react-flow__node[data-id="${id}"]`).boundingBox())!;
        return { x: box.x - 12, y: box.y - 12, width: box.width + 24, height: box.height + 24 };
      };
      const plainSvg = await exportImage(editor, 'SVG');
      const before = {
        rect: await ringPixels(page, await page.screenshot({ clip: await clipOf('2') })),
        diamond: await ringPixels(page, await page.screenshot({ clip: await clipOf('3') })),
      };
      await page.locator('.react-flow__node[data-id="2"] .plotmarch-node-text').click();
      await page
        .locator('.react-flow__node[data-id="3"]')
        .click({ modifiers: ['Control'], position: { x: 70, y: 20 } });
      await expect.poll(() => page.locator('.react-flow__node.selected').count()).toBe(2);
      const after = {
        rect: await ringPixels(page, await page.screenshot({ clip: await clipOf('2') })),
        diamond: await ringPixels(page, await page.screenshot({ clip: await clipOf('3') })),
      };
      expect(before).toEqual({ rect: 0, diamond: 0 });
      // A 2 px ring around a 150 × 48 box is about 2 × (2 × 160 + 2 × 58) px at zoom 1; the view is zoomed.
      expect(after.rect).toBeGreaterThan(400);
      expect(after.diamond).toBeGreaterThan(300);
      // The ring lies outside the shape: the rectangle's own area holds none of it.
      const inner = (await page.locator('.react-flow__node[data-id="2"]').boundingBox())!;
      expect(
        await ringPixels(
          page,
          await page.screenshot({
            clip: { x: inner.x + 1, y: inner.y + 1, width: inner.width - 2, height: inner.height - 2 },
          }),
        ),
      ).toBe(0);

      const selectedSvg = await exportImage(editor, 'SVG');
      expect(selectedSvg).not.toMatch(/#3b82f6/i);
      // Selected nodes are drawn above the connection labels, as on the canvas; otherwise the picture is the same.
      const sorted = (svg: string) => [...svg.matchAll(/<g>.*?<\/g>/g)].map((m) => m[0]).sort();
      expect(sorted(selectedSvg)).toEqual(sorted(plainSvg));
    } finally {
      await editor.close();
    }
  });
});

describe('layout of the order-handling chart', () => {
  it('keeps the "Yes" branch (left point) left of the "No" branch (right point)', async () => {
    const editor = await editorWith(ORDER_HANDLING, (call) =>
      call.name === 'save_file_dialog' ? { value: '/d/out.pmarch' } : undefined,
    );
    const { page } = editor;
    try {
      const x = (id: string) =>
        page.locator(`.react-flow__node[data-id="${id}"]`).evaluate((el) => el.getBoundingClientRect().left);
      // As opened, "Yes" leads to the right-hand side.
      expect(await x('pack')).toBeGreaterThan(await x('notify'));
      await page.getByRole('button', { name: 'Layout', exact: true }).click();
      await expect.poll(async () => (await x('pack')) < (await x('notify')), { timeout: 10_000 }).toBe(true);
      await page.keyboard.press('Control+s');
      await expect.poll(() => editor.calls.some((c) => c.name === 'save_flowchart')).toBe(true);
      const saved = JSON.parse(String(editor.calls.find((c) => c.name === 'save_flowchart')!.args.data)) as {
        nodes: { id: string; position: { x: number; y: number }; measured: { width: number } }[];
      };
      const pos = Object.fromEntries(saved.nodes.map((n) => [n.id, n]));
      expect(pos.pack!.position.x + pos.pack!.measured.width).toBeLessThanOrEqual(pos.notify!.position.x);
      expect(pos.pack!.position.y).toBeGreaterThan(pos.stock!.position.y);
      expect(pos.notify!.position.y).toBeGreaterThan(pos.stock!.position.y);

      // Every connection is routed square, through no node's box, and the two arrows into "Done" stand apart.
      const routed = saved as unknown as {
        nodes: { id: string; position: { x: number; y: number }; measured: { width: number; height: number } }[];
        edges: { id: string; source: string; target: string; data: { points?: { x: number; y: number }[] } }[];
      };
      for (const edge of routed.edges) {
        const points = edge.data.points!;
        expect(points.length, edge.id).toBeGreaterThanOrEqual(2);
        points.slice(1).forEach((p, i) => {
          const q = points[i]!;
          expect(Math.abs(p.x - q.x) < 0.01 || Math.abs(p.y - q.y) < 0.01, `${edge.id} segment ${i}`).toBe(true);
          for (const node of routed.nodes) {
            // The box less a pixel all round: a route may end on its own nodes' sides.
            const [x1, y1] = [node.position.x + 1, node.position.y + 1];
            const [x2, y2] = [node.position.x + node.measured.width - 1, node.position.y + node.measured.height - 1];
            const crosses =
              Math.max(p.x, q.x) > x1 && Math.min(p.x, q.x) < x2 && Math.max(p.y, q.y) > y1 && Math.min(p.y, q.y) < y2;
            expect(crosses, `${edge.id} segment ${i} through ${node.id}`).toBe(false);
          }
        });
      }
      const into = routed.edges.filter((e) => e.target === 'done').map((e) => e.data.points!.at(-1)!);
      expect(into).toHaveLength(2);
      expect(Math.abs(into[0]!.x - into[1]!.x)).toBeGreaterThanOrEqual(8);
      // "Done" sits centred under its two predecessors.
      const centre = (id: string) => pos[id]!.position.x + pos[id]!.measured.width / 2;
      expect(Math.abs(centre('done') - (centre('ship') + centre('notify')) / 2)).toBeLessThan(20);
    } finally {
      await editor.close();
    }
  });
});

describe('a long condition label', () => {
  it('wraps inside the diamond, which grows in its proportions; the export draws the same', async () => {
    const label = 'Has the customer paid every open invoice of the last ninety days in full?';
    const doc = {
      nodes: [
        { id: 'short', type: 'condition', data: { label: 'In stock?' }, position: { x: 0, y: 0 } },
        { id: 'long', type: 'condition', data: { label }, position: { x: 0, y: 200 } },
      ],
      edges: [],
    };
    const editor = await editorWith(doc);
    const { page } = editor;
    try {
      const drawn = (id: string) =>
        page.locator(`.react-flow__node[data-id="${id}"]`).evaluate((el) => {
          const box = el.getBoundingClientRect();
          const zoom = box.width / (el as HTMLElement).offsetWidth;
          const lines = [...el.querySelectorAll('.plotmarch-node-text > div')].map((line) => {
            const r = line.getBoundingClientRect();
            // Ink of the line, relative to the node's centre, in canvas pixels.
            const range = document.createRange();
            range.selectNodeContents(line);
            const ink = range.getBoundingClientRect();
            return {
              text: line.textContent,
              corners: [
                [(ink.left - box.left) / zoom, (r.top - box.top) / zoom],
                [(ink.right - box.left) / zoom, (r.bottom - box.top) / zoom],
              ],
            };
          });
          return { width: (el as HTMLElement).offsetWidth, height: (el as HTMLElement).offsetHeight, lines };
        });
      const short = await drawn('short');
      const long = await drawn('long');
      expect([short.width, short.height]).toEqual([140, 80]);
      expect(long.width).toBeGreaterThan(140);
      expect(long.width * 4).toBe(long.height * 7);
      expect(long.lines.length).toBeGreaterThan(1);
      // Every corner of every line lies inside the outline.
      const a = long.width / 2 - 2;
      const b = long.height / 2 - 2;
      for (const line of long.lines) {
        for (const [x, y] of line.corners)
          expect(Math.abs(x! - long.width / 2) / a + Math.abs(y! - long.height / 2) / b).toBeLessThanOrEqual(1);
      }
      // The export draws the same lines in a diamond of the same size.
      const svg = await exportImage(editor, 'SVG');
      const exported = await page.evaluate((text) => {
        const root = new DOMParser().parseFromString(text, 'image/svg+xml');
        return [...root.querySelectorAll('g.nodes > g')].map((g) => ({
          lines: [...g.querySelectorAll('tspan')].map((t) => t.textContent),
          points: g
            .querySelector('polygon')!
            .getAttribute('points')!
            .split(' ')
            .map((p) => p.split(',').map(Number)),
        }));
      }, svg);
      expect(exported[1]!.lines).toEqual(long.lines.map((l) => l.text));
      const xs = exported[1]!.points.map((p) => p[0]!);
      const ys = exported[1]!.points.map((p) => p[1]!);
      expect([Math.max(...xs) - Math.min(...xs) + 4, Math.max(...ys) - Math.min(...ys) + 4]).toEqual([
        long.width,
        long.height,
      ]);
    } finally {
      await editor.close();
    }
  });
});

describe('a word longer than its shape', () => {
  it('breaks where the line ends in a rectangle and in a diamond; the export draws the same lines', async () => {
    const url = 'https://example.org/orders/2024/returns-and-refunds-overview';
    const word = 'Supercalifragilisticexpialidociousverification?';
    const doc = {
      nodes: [
        { id: 'rect', data: { label: `See ${url} first` }, position: { x: 0, y: 0 } },
        { id: 'diamond', type: 'condition', data: { label: word }, position: { x: 0, y: 200 } },
      ],
      edges: [],
    };
    const editor = await editorWith(doc);
    const { page } = editor;
    try {
      // The lines as the page laid them out: characters grouped by the line box they sit on.
      const drawn = (id: string) =>
        page.locator(`.react-flow__node[data-id="${id}"] .plotmarch-node-text`).evaluate((el) => {
          const node = el.closest('.plotmarch-node') as HTMLElement;
          const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
          const lines: { top: number; text: string }[] = [];
          for (let t = walker.nextNode(); t; t = walker.nextNode()) {
            const text = t.textContent ?? '';
            for (let i = 0; i < text.length; i++) {
              const range = document.createRange();
              range.setStart(t, i);
              range.setEnd(t, i + 1);
              const rect = [...range.getClientRects()].find((r) => r.width > 0);
              if (!rect) continue;
              const line = lines.find((l) => Math.abs(l.top - rect.top) < 3);
              if (line) line.text += text[i];
              else lines.push({ top: rect.top, text: text[i]! });
            }
          }
          const nodeBox = node.getBoundingClientRect();
          const textBox = el.getBoundingClientRect();
          return {
            lines: lines.sort((a, b) => a.top - b.top).map((l) => l.text.trim()),
            inside: textBox.left >= nodeBox.left - 0.5 && textBox.right <= nodeBox.right + 0.5,
            width: node.offsetWidth,
          };
        });
      const rect = await drawn('rect');
      const diamond = await drawn('diamond');
      expect(rect.width).toBe(150);
      expect(rect.inside).toBe(true);
      // The address is cut: no line holds all of it.
      expect(rect.lines.some((l) => l.includes(url))).toBe(false);
      expect(rect.lines.join('').replace(/\s/g, '')).toBe(`See${url}first`);
      expect(diamond.lines.length).toBeGreaterThan(1);
      expect(diamond.lines.join('')).toBe(word);

      const svg = await exportImage(editor, 'SVG');
      const exported = await page.evaluate(
        (text) =>
          [...new DOMParser().parseFromString(text, 'image/svg+xml').querySelectorAll('g.nodes > g')].map((g) =>
            [...g.querySelectorAll('tspan')].map((t) => t.textContent),
          ),
        svg,
      );
      expect(exported[0]).toEqual(rect.lines);
      expect(exported[1]).toEqual(diamond.lines);
    } finally {
      await editor.close();
    }
  });
});
