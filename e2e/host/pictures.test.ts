// Pictures in the real program: Copy as Image through the system clipboard, and the PNG of a laid-out chart.
import { describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ORDER_HANDLING } from '../page/charts';
import { pngImageData, pngSize } from '../shared/png';
import { answerDialog, useApp, waitUntil, type AppHome } from './app';

/** What the clipboard offers for `target` (TARGETS lists the offered types). */
function clipboard(target: string): Buffer {
  return execFileSync('xclip', ['-selection', 'clipboard', '-t', target, '-o'], { timeout: 10_000 });
}

/** Where the pictures of a run are kept to be looked at, when asked for. */
const LOOK = process.env.PLOTMARCH_PICTURES_DIR;

describe('pictures in the real program', () => {
  const file = (home: AppHome) => join(home.dir, 'Order handling.pmarch');
  const { home, app } = useApp({
    prepare: (home) => writeFileSync(file(home), JSON.stringify(ORDER_HANDLING, null, 2)),
    args: (home) => [file(home)],
    ready: (app) =>
      waitUntil(
        async () =>
          (await app.run<number>(`return Number(document.querySelector('.plotmarch-minimap-bitmap')?.dataset.nodes ?? 0)`)) ===
          ORDER_HANDLING.nodes.length
            ? true
            : undefined,
        'the chart given on the command line to be drawn',
        { timeout: 30_000 },
      ),
  });

  it('Copy as Image puts the chart on the clipboard as PNG and SVG', async () => {
    await app.run(
      `window.dispatchEvent(new KeyboardEvent('keydown', { key: 'C', ctrlKey: true, shiftKey: true, bubbles: true }));`,
    );
    await expect
      .poll(() => app.run<string>(`return document.body.textContent`), { timeout: 20_000 })
      .toContain('Copied as image');
    const targets = clipboard('TARGETS').toString('utf8').split('\n');
    expect(targets).toEqual(expect.arrayContaining(['image/png', 'image/svg+xml']));
    const png = clipboard('image/png');
    expect([...png.subarray(0, 8)]).toEqual([137, 80, 78, 71, 13, 10, 26, 10]);
    const svg = clipboard('image/svg+xml').toString('utf8');
    expect(svg).toMatch(/^<svg[^>]* width="(\d+)" height="(\d+)"/);
    // The PNG is the SVG's picture at the PNG scale (3× unless set otherwise), and it decodes.
    const [, w, h] = /^<svg[^>]* width="(\d+)" height="(\d+)"/.exec(svg)!;
    expect(pngSize(png)).toEqual({ width: Number(w) * 3, height: Number(h) * 3 });
    // Every row of the PNG is there once inflated; the SVG draws in another viewer.
    expect(pngImageData(png).length).toBe(Number(h) * 3 * (1 + Number(w) * 3 * (png[25] === 6 ? 4 : 3)));
    const file = join(home.dir, 'copied.png');
    writeFileSync(file, png);
    writeFileSync(join(home.dir, 'copied.svg'), svg);
    execFileSync('rsvg-convert', ['-o', join(home.dir, 'drawn.png'), join(home.dir, 'copied.svg')]);
    if (LOOK) {
      mkdirSync(LOOK, { recursive: true });
      copyFileSync(file, join(LOOK, 'copied.png'));
    }
  });

  it('lays out the chart and exports it as a PNG named after the document', async () => {
    await app.run(`document.querySelector('.pm-action-layout').click();`);
    // Laid out: every connection has its route.
    await expect
      .poll(
        () =>
          app.run<number>(
            `return document.querySelectorAll('.react-flow__edge path.plotmarch-edge-line[d*="Q"]').length`,
          ),
        { timeout: 30_000 },
      )
      .toBeGreaterThan(0);
    await app.run(`document.querySelector('.pm-action-png').click();`);
    const out = join(home.dir, 'Order handling.png');
    await answerDialog(app, { type: out, key: 'Return' });
    await expect.poll(() => readFileSync(out).length, { timeout: 30_000 }).toBeGreaterThan(100);
    const png = readFileSync(out);
    expect([...png.subarray(0, 8)]).toEqual([137, 80, 78, 71, 13, 10, 26, 10]);
    if (LOOK) {
      copyFileSync(out, join(LOOK, 'order-handling.png'));
    }
  });
});
