// Mermaid files in the real program: given on the command line, opened through Open, and exported.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppHome, AppSession, answerDialog, readyDialog, windowTitles } from './app';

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
  const home = new AppHome();
  const chart = join(home.dir, 'chart.mmd');
  let app: AppSession;
  beforeAll(async () => {
    writeFileSync(chart, CHART);
    app = await AppSession.start(home, undefined, [chart]);
  });
  afterAll(async () => {
    await app?.stop();
    home.remove();
  });

  it('opens a .mmd file given on the command line as an untitled chart, laid out', async () => {
    await expect.poll(() => drawnNodes(app).then((n) => n.length), { timeout: 30_000 }).toBe(5);
    const nodes = await drawnNodes(app);
    expect(nodes.map((n) => n[0]).sort()).toEqual(['Begin', 'Build 构建', 'Done', 'Ready?', 'Wait']);
    // Laid out: no two nodes share a place, Begin is above Done.
    expect(new Set(nodes.map((n) => `${n[1]},${n[2]}`)).size).toBe(5);
    const at = (text: string) => nodes.find((n) => n[0] === text)!;
    expect(at('Begin')[2]).toBeLessThan(at('Done')[2]);
    await expect.poll(() => windowTitles()).toContain('*未命名 - Plotmarch');
    if (process.env.PLOTMARCH_SHOTS) writeFileSync(join(process.env.PLOTMARCH_SHOTS, 'mermaid-open.png'), await app.screenshot());
    expect(readFileSync(chart, 'utf8')).toBe(CHART);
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
