// SVG and PNG export in the built page: the files' content, how the SVG looks in another viewer, and the
// overlays hidden while an export runs and shown again after every outcome.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { pngSize } from '../shared/png';
import {
  canvasAtRest,
  openEditor,
  pageReady,
  pngPixels,
  usePageBrowser,
  type EditorPage,
  type HostScript,
  mapNodeCount,
} from './harness';

const OVERLAYS = ['.plotmarch-toolbar', '.plotmarch-zoom-controls', '.plotmarch-minimap'];

function overlayState(page: Page) {
  return page.evaluate(
    (selectors) =>
      selectors.map((s) => {
        const el = document.querySelector(s);
        if (!el) return null;
        const r = el.getBoundingClientRect();
        return { visibility: getComputedStyle(el).visibility, box: [r.x, r.y, r.width, r.height] };
      }),
    OVERLAYS,
  );
}

function canvasArea(page: Page) {
  return page
    .locator('.react-flow')
    .evaluate((el) => ({ width: (el as HTMLElement).offsetWidth, height: (el as HTMLElement).offsetHeight }));
}

/** A host that answers the image dialog with `path` and records what the page saw while it was open. */
function imageHost(page: () => Page, path: string | null, seen: unknown[], writeError?: string): HostScript {
  return async ({ name }) => {
    if (name === 'save_image_dialog') {
      seen.push(await overlayState(page()));
      return { value: path };
    }
    if ((name === 'save_text_file' || name === 'save_binary_file') && writeError) return { error: writeError };
    return { value: null };
  };
}

function collect(page: Page) {
  const alerts: string[] = [];
  const errors: string[] = [];
  page.on('dialog', (d) => {
    alerts.push(d.message());
    void d.dismiss();
  });
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  return { alerts, errors };
}

/**
 * Fraction of pixels that differ clearly between a picture (PNG, drawn at the canvas's zoom) placed at
 * `at` over a screenshot of the canvas, over the picture's area less its bottom `skipBottom` rows.
 */
function placedDifference(page: Page, picture: string, shot: string, at: { x: number; y: number }, skipBottom: number) {
  return page.evaluate(
    async ({ picture, shot, at, skipBottom }) => {
      const load = async (b64: string) => {
        const img = new Image();
        img.src = `data:image/png;base64,${b64}`;
        await img.decode();
        return img;
      };
      const [p, s] = [await load(picture), await load(shot)];
      const pixels = (img: HTMLImageElement, x: number, y: number) => {
        const c = document.createElement('canvas');
        [c.width, c.height] = [p.naturalWidth, p.naturalHeight - skipBottom];
        const ctx = c.getContext('2d')!;
        ctx.fillStyle = '#fff';
        ctx.fillRect(0, 0, c.width, c.height);
        ctx.drawImage(img, -x, -y);
        return ctx.getImageData(0, 0, c.width, c.height).data;
      };
      const [x, y] = [pixels(p, 0, 0), pixels(s, at.x, at.y)];
      let differ = 0;
      for (let i = 0; i < x.length; i += 4) {
        const d = Math.max(Math.abs(x[i]! - y[i]!), Math.abs(x[i + 1]! - y[i + 1]!), Math.abs(x[i + 2]! - y[i + 2]!));
        if (d > 96) differ++;
      }
      return { size: [p.naturalWidth, p.naturalHeight], diff: differ / (x.length / 4) };
    },
    { picture, shot, at, skipBottom },
  );
}

/** The canvas's view: "translate(Xpx, Ypx) scale(Z)" of its viewport element. */
function canvasView(page: Page) {
  return page.locator('.react-flow__viewport').evaluate((el) => {
    const m = /translate\(([-\d.e]+)px, ([-\d.e]+)px\) scale\(([\d.e]+)\)/.exec((el as HTMLElement).style.transform)!;
    return { x: Number(m[1]), y: Number(m[2]), zoom: Number(m[3]) };
  });
}

/**
 * How far rsvg-convert's drawing of an exported SVG (at the canvas's zoom) differs from the canvas where the
 * canvas shows the chart: the fraction of clearly different pixels, the credit line's footer left out.
 */
async function differenceFromCanvas(page: Page, svg: string, file: string) {
  const view = await canvasView(page);
  writeFileSync(file, svg);
  const rendered = execFileSync('rsvg-convert', ['--zoom', String(view.zoom), file], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const area = await canvasArea(page);
  await page.mouse.move(area.width - 5, area.height - 5);
  await page.addStyleTag({
    content: `${OVERLAYS.join(',')}, .react-flow__handle { visibility: hidden !important; }`,
  });
  const shot = await page.locator('.react-flow').screenshot();
  const transform = /<g transform="translate\(([-\d.e]+) ([-\d.e]+)\)/.exec(svg)!;
  const [tx, ty] = [Number(transform[1]), Number(transform[2])];
  const at = { x: Math.round(view.x - tx * view.zoom), y: Math.round(view.y - ty * view.zoom) };
  const footer = svg.includes('Presented with ') ? 28 : 0;
  const compared = await placedDifference(
    page,
    rendered.toString('base64'),
    shot.toString('base64'),
    at,
    Math.ceil(footer * view.zoom),
  );
  return compared.diff;
}

/** Size of a PNG and the pixels of the credit-line band at its foot, by colour. */
async function pngCredit(page: Page, b64: string) {
  const { width, height } = pngSize(Buffer.from(b64, 'base64'));
  const baseline = height - 28.8;
  const top = Math.floor(baseline - 40);
  const band = await pngPixels(page, b64, { x: 0, y: top, width, height: Math.ceil(baseline + 12) - top });
  let name = 0;
  let lead = 0;
  let other = 0;
  let opaque = true;
  let minX = Infinity;
  let maxX = -Infinity;
  for (let i = 0; i < band.data.length; i += 4) {
    const [r, g, b, a] = [band.data[i]!, band.data[i + 1]!, band.data[i + 2]!, band.data[i + 3]!];
    if (a !== 255) opaque = false;
    const near = (cr: number, cg: number, cb: number) => Math.abs(r - cr) + Math.abs(g - cg) + Math.abs(b - cb) < 30;
    if (near(0x47, 0x55, 0x69)) name++;
    else if (near(0xcb, 0xd5, 0xe1)) lead++;
    else if (r < 250 || g < 250 || b < 250) other++;
    if (r < 250 || g < 250 || b < 250) {
      const x = (i / 4) % width;
      minX = Math.min(minX, x);
      maxX = Math.max(maxX, x);
    }
  }
  return { width: band.width, height: band.height, name, lead, other, opaque, centre: (minX + maxX) / 2 };
}

describe('image export in the page', () => {
  const chromium = usePageBrowser();
  let dir: string;
  beforeAll(() => {
    dir = mkdtempSync(join(tmpdir(), 'plotmarch-export-'));
  });

  async function open(): Promise<EditorPage & ReturnType<typeof collect>> {
    const editor = await openEditor(chromium.browser, chromium.url);
    // The start-up fit is done once every node is measured.
    await pageReady(editor.page);
    await canvasAtRest(editor.page);
    return Object.assign(editor, collect(editor.page));
  }

  it('writes a native SVG cropped to the chart, the credit line below it, that rsvg-convert draws like the canvas', async () => {
    const editor = await open();
    const { page } = editor;
    await page.locator('.pm-side-panel select').first().selectOption('none');
    const before = await overlayState(page);
    const seen: unknown[] = [];
    editor.setHost(imageHost(() => page, '/out/picture.svg', seen));
    await page.getByRole('button', { name: 'SVG', exact: true }).click();
    await expect.poll(() => editor.calls.some((c) => c.name === 'save_text_file')).toBe(true);

    const dialog = editor.calls.find((c) => c.name === 'save_image_dialog')!;
    expect(dialog.args.defaultName).toMatch(/^plotmarch_\d{8}_\d{6}\.svg$/);
    expect([dialog.args.filterName, dialog.args.extensions]).toEqual(['SVG Image', ['svg']]);
    // Hidden while the dialog was open, in place, and back afterwards.
    expect(seen[0]).toEqual(before.map((o) => o && { ...o, visibility: 'hidden' }));
    await expect.poll(() => overlayState(page)).toEqual(before);

    const write = editor.calls.find((c) => c.name === 'save_text_file')!;
    expect(write.args.path).toBe('/out/picture.svg');
    const svg = String(write.args.content);
    expect(svg).not.toContain('foreignObject');
    expect(svg).not.toContain('<circle');
    const parsed = await page.evaluate((text) => {
      const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
      const root = doc.documentElement;
      const g = root.lastElementChild!;
      const t = g.firstElementChild!;
      const chart = root.querySelector(':scope > g')!;
      const host = document.createElement('div');
      host.style.cssText = 'position:fixed;left:0;top:0';
      host.innerHTML = text;
      document.body.appendChild(host);
      const box = host.querySelector('svg > g[transform]')!.getBoundingClientRect();
      host.remove();
      return {
        errors: doc.getElementsByTagName('parsererror').length,
        size: [root.getAttribute('width'), root.getAttribute('height'), root.getAttribute('viewBox')],
        transform: chart.getAttribute('transform')!,
        drawn: [box.left, box.top, box.right, box.bottom],
        credit: [g.localName, g.getAttribute('font-size'), t.getAttribute('x'), t.getAttribute('y'), t.textContent],
      };
    }, svg);
    const [w, h] = parsed.size.map(Number) as [number, number];
    expect(parsed.errors).toBe(0);
    expect(parsed.size[2]).toBe(`0 0 ${w} ${h}`);
    // The drawing fills the picture but for the 24 px margins and the credit line's 28 px footer.
    const [left, top, right, bottom] = parsed.drawn;
    expect(left).toBeGreaterThan(24 - 2);
    expect(left).toBeLessThan(24 + 4);
    expect(top).toBeGreaterThan(24 - 2);
    expect(top).toBeLessThan(24 + 4);
    expect(w - right).toBeGreaterThan(24 - 2);
    expect(w - right).toBeLessThan(24 + 4);
    expect(h - 28 - bottom).toBeGreaterThan(24 - 2);
    expect(h - 28 - bottom).toBeLessThan(24 + 4);
    const f = Math.max(12, Math.min(w / 60, 16));
    expect(parsed.credit).toEqual(['g', String(f), String(w / 2), String(h - f - 4), 'Presented with Plotmarch']);

    // Another viewer draws it without complaint, and it looks like the canvas where the canvas shows it.
    expect(await differenceFromCanvas(page, svg, join(dir, 'picture.svg'))).toBeLessThan(0.01);
    expect(editor.alerts).toEqual([]);
    await editor.close();
  });

  it('writes a PNG three times the picture with the credit line drawn on the bitmap, and none once it is off', async () => {
    const editor = await open();
    const { page } = editor;
    const seen: unknown[] = [];
    editor.setHost(imageHost(() => page, '/out/picture.png', seen));
    const exportOnce = async () => {
      const count = editor.calls.filter((c) => c.name === 'save_binary_file').length;
      await page.getByRole('button', { name: 'PNG', exact: true }).click();
      await expect
        .poll(() => editor.calls.filter((c) => c.name === 'save_binary_file').length, { timeout: 20_000 })
        .toBe(count + 1);
      return editor.calls.filter((c) => c.name === 'save_binary_file').at(-1)!;
    };
    editor.setHost(imageHost(() => page, '/out/picture.svg', []));
    await page.getByRole('button', { name: 'SVG', exact: true }).click();
    await expect.poll(() => editor.calls.some((c) => c.name === 'save_text_file')).toBe(true);
    const svg = String(editor.calls.find((c) => c.name === 'save_text_file')!.args.content);
    const picture = { width: Number(/ width="(\d+)"/.exec(svg)![1]), height: Number(/ height="(\d+)"/.exec(svg)![1]) };
    editor.setHost(imageHost(() => page, '/out/picture.png', seen));

    const withCredit = await exportOnce();
    expect(withCredit.args.path).toBe('/out/picture.png');
    const base64 = String(withCredit.args.base64Data);
    expect(base64).toMatch(/^[A-Za-z0-9+/]+=*$/);
    const dialog = editor.calls.filter((c) => c.name === 'save_image_dialog').at(-1)!;
    expect(dialog.args.defaultName).toMatch(/^plotmarch_\d{8}_\d{6}\.png$/);
    expect([dialog.args.filterName, dialog.args.extensions]).toEqual(['PNG Image', ['png']]);
    const on = await pngCredit(page, base64);
    expect([on.width, on.height]).toEqual([picture.width * 3, picture.height * 3]);
    expect(on.opaque).toBe(true);
    expect(on.name).toBeGreaterThan(300);
    expect(on.lead).toBeGreaterThan(300);
    expect(Math.abs(on.centre - (picture.width * 3) / 2)).toBeLessThan(6);

    await page.getByLabel('Export Watermark').uncheck();
    const off = await pngCredit(page, String((await exportOnce()).args.base64Data));
    // No footer: the picture ends 24 px below the chart.
    expect([off.width, off.height, off.name, off.lead]).toEqual([picture.width * 3, (picture.height - 28) * 3, 0, 0]);
    expect(editor.alerts).toEqual([]);
    await editor.close();
  });

  it('wraps node text on the same lines as the canvas', async () => {
    const label = (id: string, type: string | undefined, text: string, x: number, y: number, extra = {}) => ({
      id,
      ...(type ? { type } : {}),
      data: { label: text, color: '', borderColor: '#334155', description: '', ...extra },
      position: { x, y },
    });
    const doc = {
      nodes: [
        label('a', undefined, 'A rather long process label that wraps', 0, 0),
        label('b', 'condition', 'Is the value bigger than ten today', 250, 0),
        label('c', 'input', '这是一个很长的中文标签用于测试换行', 0, 200),
        label('d', 'output', 'Supercalifragilisticexpialidocious word', 250, 200, { color: '#10B981' }),
        label('e', undefined, '  spaced    out   text  ', 500, 200),
      ],
      edges: [{ id: 'ab', source: 'a', target: 'b', targetHandle: 'left-in', label: 'a  label' }],
    };
    const editor = await open();
    const { page } = editor;
    editor.setHost(({ name }) =>
      name === 'open_file_dialog'
        ? { value: '/docs/long.pmarch' }
        : name === 'load_flowchart'
          ? { value: JSON.stringify(doc) }
          : name === 'save_image_dialog'
            ? { value: '/out/long.svg' }
            : { value: null },
    );
    await page.getByRole('button', { name: 'Open', exact: true }).click();
    await expect.poll(() => page.locator('.react-flow__node').count()).toBe(5);
    await canvasAtRest(page);
    await page.getByRole('button', { name: 'SVG', exact: true }).click();
    await expect.poll(() => editor.calls.some((c) => c.name === 'save_text_file')).toBe(true);
    const svg = String(editor.calls.find((c) => c.name === 'save_text_file')!.args.content);

    const canvasLines = await page.locator('.plotmarch-node-text').evaluateAll((els) =>
      els.map((el) => {
        // A shape that breaks its own lines draws each in an element of its own.
        if (el.firstElementChild) return [...el.children].map((line) => (line.textContent ?? '').trim());
        const node = el.firstChild as Text;
        const lines: string[] = [];
        let line = '';
        let top: number | null = null;
        for (let i = 0; i < node.length; i++) {
          const range = document.createRange();
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          const rect = range.getClientRects()[0];
          if (!rect || rect.width === 0) continue;
          if (top !== null && Math.abs(rect.top - top) > 2) {
            lines.push(line.trim());
            line = '';
          }
          top = rect.top;
          line += node.data[i];
        }
        lines.push(line.trim());
        return lines;
      }),
    );
    const svgLines = await page.evaluate((text) => {
      const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
      return [...doc.querySelectorAll('g.nodes > g > text')].map((t) =>
        [...t.querySelectorAll('tspan')].map((s) => s.textContent),
      );
    }, svg);
    expect(canvasLines.every((lines) => lines.length > 1 || lines[0] === 'spaced out text')).toBe(true);
    expect(svgLines).toEqual(canvasLines);

    // Box heights follow the lines: the rsvg picture still matches the canvas.
    await page.locator('.pm-side-panel select').first().selectOption('none');
    expect(await differenceFromCanvas(page, svg, join(dir, 'long.svg'))).toBeLessThan(0.01);
    await editor.close();
  });

  it('exports an empty diagram as a white picture of the canvas area with the credit line', async () => {
    const editor = await open();
    const { page } = editor;
    editor.setHost(({ name }) =>
      name === 'open_file_dialog'
        ? { value: '/docs/empty.pmarch' }
        : name === 'load_flowchart'
          ? { value: '{"nodes":[],"edges":[]}' }
          : name === 'save_image_dialog'
            ? { value: '/out/empty.svg' }
            : { value: null },
    );
    await page.getByRole('button', { name: 'Open', exact: true }).click();
    await expect.poll(() => page.locator('.react-flow__node').count()).toBe(0);
    await page.getByRole('button', { name: 'SVG', exact: true }).click();
    await expect.poll(() => editor.calls.some((c) => c.name === 'save_text_file')).toBe(true);
    const svg = String(editor.calls.find((c) => c.name === 'save_text_file')!.args.content);
    const area = await canvasArea(page);
    expect(svg).toContain(`width="${area.width}" height="${area.height}"`);
    expect(svg).not.toMatch(/<(path|polygon|circle)\b/);
    expect(svg).toContain('Presented with ');
    expect(editor.alerts).toEqual([]);
    await editor.close();
  });

  it('is the same picture with the side panel open or closed', async () => {
    const editor = await open();
    const { page } = editor;
    editor.setHost(imageHost(() => page, '/out/a.svg', []));
    const exportOnce = async () => {
      const count = editor.calls.filter((c) => c.name === 'save_text_file').length;
      await page.getByRole('button', { name: 'SVG', exact: true }).click();
      await expect.poll(() => editor.calls.filter((c) => c.name === 'save_text_file').length).toBe(count + 1);
      return String(editor.calls.filter((c) => c.name === 'save_text_file').at(-1)!.args.content);
    };
    const withPanel = await exportOnce();
    const panelOpen = (await canvasArea(page)).width;
    await page.locator('.pm-panel-toggle').click();
    await expect.poll(async () => (await canvasArea(page)).width).toBeGreaterThan(panelOpen);
    await canvasAtRest(page);
    expect(await exportOnce()).toBe(withPanel);
    await editor.close();
  });

  it('exports a tall chart at its own width, at the chosen scale, transparent when asked, named after the document', async () => {
    // Twelve steps one under another: far taller than wide.
    const nodes = Array.from({ length: 12 }, (_, i) => ({
      id: `n${i}`,
      data: { label: `Step ${i}`, color: '', borderColor: '#334155', description: '' },
      position: { x: 40, y: 10 + i * 120 },
    }));
    const edges = nodes.slice(1).map((n, i) => ({ id: `e${i}`, source: nodes[i]!.id, target: n.id }));
    const editor = await open();
    const { page } = editor;
    editor.setHost(({ name }) =>
      name === 'open_file_dialog'
        ? { value: '/docs/Tall chart.pmarch' }
        : name === 'load_flowchart'
          ? { value: JSON.stringify({ nodes, edges }) }
          : name === 'save_image_dialog'
            ? { value: '/out/tall.png' }
            : { value: null },
    );
    await page.getByRole('button', { name: 'Open', exact: true }).click();
    await expect.poll(() => mapNodeCount(page)).toBe(12);
    await canvasAtRest(page);
    const exportPng = async () => {
      const count = editor.calls.filter((c) => c.name === 'save_binary_file').length;
      await page.getByRole('button', { name: 'PNG', exact: true }).click();
      await expect
        .poll(() => editor.calls.filter((c) => c.name === 'save_binary_file').length, { timeout: 20_000 })
        .toBe(count + 1);
      const bytes = Buffer.from(
        String(editor.calls.filter((c) => c.name === 'save_binary_file').at(-1)!.args.base64Data),
        'base64',
      );
      return { ...pngSize(bytes), b64: bytes.toString('base64') };
    };
    // The chart is 150 px wide (the nodes' boxes, their 1 px outline each side): 152 + 2 × 24 = 200 at zoom 1.
    const three = await exportPng();
    expect(three.width).toBe(200 * 3);
    expect(three.height).toBeGreaterThan(12 * 120 * 3);
    expect(editor.calls.filter((c) => c.name === 'save_image_dialog').at(-1)!.args.defaultName).toBe('Tall chart.png');

    await page.getByRole('button', { name: '1×', exact: true }).click();
    await page.getByLabel('Transparent Background').check();
    const one = await exportPng();
    expect([one.width, one.height]).toEqual([200, Math.round(three.height / 3)]);
    const corner = [...(await pngPixels(page, one.b64, { x: 2, y: 2, width: 1, height: 1 })).data];
    expect(corner[3]).toBe(0);
    expect(editor.alerts).toEqual([]);
    await editor.close();
  });

  it.each([
    ['SVG', 'cancelled', null, undefined, []],
    ['PNG', 'cancelled', null, undefined, []],
    [
      'SVG',
      'refused',
      '/ro/a.svg',
      'Failed to write file: Permission denied (os error 13)',
      ['Export SVG failed: Failed to write file: Permission denied (os error 13)'],
    ],
    [
      'PNG',
      'refused',
      '/ro/a.png',
      'Failed to create file: No such file or directory (os error 2)',
      ['Export PNG failed: Failed to create file: No such file or directory (os error 2)'],
    ],
  ] as const)(
    'brings the overlays back after a %s export whose save is %s',
    async (format, _how, path, writeError, alerts) => {
      const editor = await open();
      const { page } = editor;
      const before = await overlayState(page);
      const seen: unknown[] = [];
      editor.setHost(imageHost(() => page, path, seen, writeError));
      await page.getByRole('button', { name: format, exact: true }).click();
      await expect.poll(() => seen.length, { timeout: 20_000 }).toBe(1);
      expect(seen[0]).toEqual(before.map((o) => o && { ...o, visibility: 'hidden' }));
      if (writeError) await expect.poll(() => editor.alerts.length).toBe(1);
      await expect.poll(() => overlayState(page)).toEqual(before);
      expect(editor.alerts).toEqual(alerts);
      const writes = editor.calls.filter((c) => c.name === 'save_text_file' || c.name === 'save_binary_file');
      expect(writes).toHaveLength(writeError ? 1 : 0);
      if (writeError)
        expect(editor.errors.some((e) => e.startsWith(`Export ${format} failed:`) && e.includes(writeError))).toBe(
          true,
        );
      else expect(editor.errors).toEqual([]);
      await editor.close();
    },
  );
});
