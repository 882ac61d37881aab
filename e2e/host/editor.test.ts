import { describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pngSize } from '../shared/png';
import { answerDialog, sampleDrawn, useApp, windowTitles, type AppSession } from './app';

const click = (selector: string) => `document.querySelector(${JSON.stringify(selector)}).click();`;

/** The language in the page's stored settings, read in a transaction of its own. */
const storedLanguage = (app: AppSession) =>
  app.runAsync<unknown>(`const done = arguments[arguments.length - 1];
    const req = indexedDB.open('PlotmarchSettings');
    req.onerror = () => done(null);
    req.onsuccess = () => {
      const db = req.result;
      try {
        const get = db.transaction('settings', 'readonly').objectStore('settings').get('language');
        get.onsuccess = () => { db.close(); done(get.result ?? null); };
        get.onerror = () => { db.close(); done(null); };
      } catch {
        db.close();
        done(null);
      }
    };`);

describe('the editor in the real program', () => {
  const { home, app } = useApp({ ready: sampleDrawn });

  it('saves the drawing to a real file and opens it again', async () => {
    const path = join(home.dir, 'mine.pmarch');
    await app.run(`window.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true, bubbles: true }));`);
    await answerDialog(app, { type: join(home.dir, 'mine'), key: 'Return' });
    await expect.poll(() => windowTitles()).toContain('mine.pmarch - Plotmarch');
    const saved = readFileSync(path, 'utf8');
    expect(saved.startsWith('{\n  "nodes": [\n    {\n      "id": "1",\n      "type": "input",')).toBe(true);
    expect(JSON.parse(saved).edges.map((e: { id: string }) => e.id)).toEqual(['e1-2', 'e1-3', 'e3-4']);

    writeFileSync(path, saved.replace('"label": "Process"', '"label": "Edited on disk"'));
    await app.run(click('.pm-action-open'));
    await answerDialog(app, { type: path, key: 'Return', save: false });
    await expect
      .poll(() => app.run<string>(`return document.querySelector('.react-flow__nodes').textContent`))
      .toContain('Edited on disk');
  });

  it('exports SVG and PNG files through the save dialog', async () => {
    const svgPath = join(home.dir, 'picture.svg');
    await app.run(click('.pm-action-svg'));
    await answerDialog(app, { type: join(home.dir, 'picture'), key: 'Return' });
    await expect.poll(() => readFileSync(svgPath, 'utf8').length, { timeout: 15_000 }).toBeGreaterThan(0);
    const svg = readFileSync(svgPath, 'utf8');
    expect(svg).toMatch(/^<svg[^>]* viewBox="0 0 \d+ \d+"/);
    expect(svg).not.toContain('foreignObject');
    execFileSync('rsvg-convert', ['-o', join(home.dir, 'check.png'), svgPath]);

    const pngPath = join(home.dir, 'picture.png');
    await app.run(click('.pm-action-png'));
    await answerDialog(app, { type: join(home.dir, 'picture'), key: 'Return' });
    await expect.poll(() => readFileSync(pngPath).length, { timeout: 20_000 }).toBeGreaterThan(100);
    const width = Number(svg.match(/width="(\d+(?:\.\d+)?)"/)![1]);
    const height = Number(svg.match(/height="(\d+(?:\.\d+)?)"/)![1]);
    expect(pngSize(readFileSync(pngPath))).toEqual({ width: Math.round(width * 3), height: Math.round(height * 3) });
  });

  it('remembers the language across a restart', async () => {
    await app.run(`[...document.querySelectorAll('.pm-choice')].find((b) => b.textContent.includes('中文')).click();`);
    await expect.poll(() => app.run<string>('return document.body.textContent')).toContain('背景');
    // The choice is stored before the program ends: a later read of the settings sees it.
    await expect.poll(() => storedLanguage(app), { timeout: 15_000 }).toBe('zh');
    await app.stop();
    await app.start();
    await expect.poll(() => app.run<string>('return document.body.textContent'), { timeout: 15_000 }).toContain('背景');
  });
});
