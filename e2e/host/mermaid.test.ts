// Mermaid files in the real program: given on the command line, opened through Open, and exported.
import { describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { answerDialog, readyDialog, useApp, windowTitles, type AppHome, type AppSession } from './app';

const CHART = `flowchart TD
  A([Begin]) --> B{Ready?}
  B -->|Yes| C[Build 构建]
  B -->|No| D[Wait]
  D --> B
  C --> E([Done])
`;

/** The drawn nodes' texts and places on screen. */
const drawnNodes = (app: AppSession) =>
  app.run<[string, number, number][]>(
    `return [...document.querySelectorAll('.react-flow__node')].map((n) => {
       const r = n.getBoundingClientRect();
       return [n.textContent, Math.round(r.x), Math.round(r.y)];
     });`,
  );

describe('Mermaid files in the real program', () => {
  const chartIn = (home: AppHome) => join(home.dir, 'chart.mmd');
  const { home, app } = useApp({ prepare: (home) => writeFileSync(chartIn(home), CHART), args: (home) => [chartIn(home)] });
  const chart = chartIn(home);

  it('opens a .mmd file given on the command line as an untitled chart, laid out', async () => {
    const texts = () => drawnNodes(app).then((n) => n.map((node) => node[0]).sort());
    await expect.poll(texts, { timeout: 30_000 }).toEqual(['Begin', 'Build 构建', 'Done', 'Ready?', 'Wait']);
    await expect.poll(() => windowTitles()).toContain('*未命名 - Plotmarch');
    // Laid out (once drawn and measured): no two nodes share a place, Begin is above Done.
    const places = () => drawnNodes(app).then((n) => new Set(n.map((node) => `${node[1]},${node[2]}`)).size);
    await expect.poll(places, { timeout: 15_000 }).toBe(5);
    const nodes = await drawnNodes(app);
    const at = (text: string) => nodes.find((n) => n[0] === text)!;
    expect(at('Begin')[2]).toBeLessThan(at('Done')[2]);
    await expect.poll(() => windowTitles()).toContain('*未命名 - Plotmarch');
    if (process.env.PLOTMARCH_SHOTS) writeFileSync(join(process.env.PLOTMARCH_SHOTS, 'mermaid-open.png'), await app.screenshot());
    expect(readFileSync(chart, 'utf8')).toBe(CHART);
  });

  it('Copy as Mermaid from the menu and Ctrl+V on the canvas add a copy of the chart, selected', async () => {
    const [win] = app.windows();
    const before = (await drawnNodes(app)).length;
    /** Clicks a page point with the real pointer (clipboard access needs a real gesture). */
    const clickAt = (x: number, y: number, button: 1 | 3) =>
      execFileSync('xdotool', ['mousemove', '--window', win!, String(Math.round(x)), String(Math.round(y)), 'click', String(button)]);
    // An empty spot of the canvas: the pane itself is under the point.
    const spot = await app.run<{ x: number; y: number }>(
      `const pane = document.querySelector('.react-flow__pane').getBoundingClientRect();
       for (let y = pane.bottom - 40; y > pane.top + 150; y -= 20)
         for (let x = pane.left + 120; x < pane.right - 220; x += 20)
           if (document.elementFromPoint(x, y)?.classList.contains('react-flow__pane')) return { x, y };
       return null;`,
    );
    clickAt(spot.x, spot.y, 3);
    await app.roundTrip();
    const findItem = () =>
      app.run<{ x: number; y: number } | null>(
        `const item = [...document.querySelectorAll('.pm-context-item')]
           .find((b) => b.textContent.includes('Copy as Mermaid'));
         if (!item) return null;
         const r = item.getBoundingClientRect();
         return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
      );
    await expect.poll(findItem, { timeout: 10_000 }).not.toBeNull();
    const item = (await findItem())!;
    clickAt(item.x, item.y, 1);
    await expect.poll(() => app.run<string>(`return document.querySelector('.pm-status')?.textContent ?? ''`)).toBe('Copied as Mermaid');
    execFileSync('xdotool', ['key', 'ctrl+v']);
    await expect.poll(() => drawnNodes(app).then((n) => n.length), { timeout: 15_000 }).toBe(before * 2);
    expect(await app.run<number>(`return document.querySelectorAll('.react-flow__node.selected').length`)).toBe(before);
    if (process.env.PLOTMARCH_SHOTS) writeFileSync(join(process.env.PLOTMARCH_SHOTS, 'mermaid-paste.png'), await app.screenshot());
  });

  it('exports the chart as Mermaid through the save dialog; the file reads back to the same chart', async () => {
    const out = join(home.dir, 'again.mmd');
    await app.run(`document.querySelector('.pm-action-mermaid').click();`);
    await answerDialog(app, { type: join(home.dir, 'again'), key: 'Return' });
    await expect.poll(() => readFileSync(out, 'utf8').length, { timeout: 15_000 }).toBeGreaterThan(0);
    const text = readFileSync(out, 'utf8');
    expect(text).toMatch(/^flowchart TD\n {4}A\(\[Begin\]\)\n/);
    expect(text).toContain('%% plotmarch: node A {');
    const before = await drawnNodes(app);

    // Open it through Open: the unsaved import is given up, the file's own places come back.
    await app.run(`document.querySelector('.pm-action-open').click();`);
    // The message box's buttons are Save, Don't Save, Cancel; the focus starts on Save.
    await readyDialog(app);
    execFileSync('xdotool', ['key', 'Tab']);
    await app.roundTrip();
    execFileSync('xdotool', ['key', 'space']);
    await answerDialog(app, { type: out, key: 'Return', save: false });
    await expect.poll(() => drawnNodes(app), { timeout: 15_000 }).toEqual(before);
    expect(readFileSync(out, 'utf8')).toBe(text);
  });
});
