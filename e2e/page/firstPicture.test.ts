// The start-up window shown as a picture before the page's bundle runs: it must be the ready frame itself,
// in each language and theme, and a window started for a file must never show the sample.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { parseFontFamilies } from '../../editor/shell/firstPicture';
import { canvasAtRest, openEditor, pngPixels, usePageBrowser } from './harness';

const chromium = usePageBrowser();
const LAYER = '#plotmarch-first-picture';

/** The host's word before any script: a window for the sample, from a host that knows no language yet. */
const SAMPLE_START = `window.plotmarchStart = Object.freeze({ sample: true, language: '' });`;

/**
 * Pixels that differ by more than the rasteriser's rounding: the picture sits in a layer of its own, so the
 * edges of dots, lines and arrow heads may come out a few steps lighter or darker.
 */
async function differingPixels(page: Page, a: Buffer, b: Buffer): Promise<number> {
  const [x, y] = await Promise.all([pngPixels(page, a.toString('base64')), pngPixels(page, b.toString('base64'))]);
  expect([x.width, x.height]).toEqual([y.width, y.height]);
  let differing = 0;
  for (let i = 0; i < x.data.length; i += 4) {
    for (let c = 0; c < 4; c++) {
      if (Math.abs(x.data[i + c]! - y.data[i + c]!) > 16) {
        differing++;
        break;
      }
    }
  }
  return differing;
}

/** Stores the language as the editor does: its settings and the copy its next start reads. */
async function storeLanguage(page: Page, language: 'en' | 'zh') {
  await page.evaluate(async (language) => {
    await new Promise<void>((resolve, reject) => {
      const open = indexedDB.open('PlotmarchSettings', 1);
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const tx = open.result.transaction('settings', 'readwrite');
        tx.objectStore('settings').put(language, 'language');
        tx.oncomplete = () => (open.result.close(), resolve());
      };
    });
    const copy = JSON.parse(localStorage.getItem('plotmarch.settings') ?? '{}') as Record<string, unknown>;
    localStorage.setItem('plotmarch.settings', JSON.stringify({ ...copy, language }));
  }, language);
}

describe('the first picture', () => {
  it.each([
    ['en', 'light'],
    ['en', 'dark'],
    ['zh', 'light'],
    ['zh', 'dark'],
  ] as const)('in %s, %s: the picture before the scripts is the ready frame', async (language, theme) => {
    const editor = await openEditor(chromium.browser, chromium.url, { initScript: SAMPLE_START });
    const { page } = editor;
    try {
      await page.emulateMedia({ colorScheme: theme });
      await page.waitForFunction(() => performance.getEntriesByName('plotmarch:ready').length > 0);
      await storeLanguage(page, language);
      // The next start's bundle waits until the picture has been looked at.
      let release!: () => void;
      const held = new Promise<void>((resolve) => (release = resolve));
      await page.route(/\/assets\/index-[^/]+\.js$/, async (route) => {
        await held;
        await route.continue();
      });
      const titled = editor.titles.length;
      await page.reload({ waitUntil: 'commit' });
      await page.waitForSelector(LAYER);
      // The window's title comes with the picture, as the editor gives it.
      await expect.poll(() => editor.titles.length).toBeGreaterThan(titled);
      const pictureTitle = editor.titles.at(-1);
      expect(
        await page.evaluate(() => [document.documentElement.lang, document.documentElement.dataset.theme]),
      ).toEqual([language, theme]);
      // The sample's animated connection runs its dashes for ever: both are taken at its start.
      const picture = await page.screenshot({ animations: 'disabled' });
      expect(await page.evaluate(() => performance.getEntriesByName('plotmarch:first-picture').length)).toBe(1);

      // Every frame from here on shows the picture or the editor's own fitted canvas, never less.
      await page.evaluate(() => {
        const w = window as unknown as { __frames: string[] };
        w.__frames = [];
        const frame = () => {
          const canvas = document.querySelector('#root .react-flow');
          const live = canvas !== null && getComputedStyle(canvas).opacity !== '0';
          const shown = document.getElementById('plotmarch-first-picture') ? 'picture' : live ? 'editor' : 'nothing';
          w.__frames.push(shown);
          if (shown !== 'editor') requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      });
      release();
      await page.waitForFunction(() => performance.getEntriesByName('plotmarch:ready').length > 0);
      await page.waitForSelector(LAYER, { state: 'detached' });
      await canvasAtRest(page);
      const frames = await page.evaluate(() => (window as unknown as { __frames: string[] }).__frames);
      expect(editor.titles.at(-1)).toBe(pictureTitle);
      expect(frames).not.toContain('nothing');
      const ready = await page.screenshot({ animations: 'disabled' });
      // A few edge pixels may round apart; a wrong language, theme or fit differs in thousands.
      expect(await differingPixels(page, picture, ready)).toBeLessThan(40);
    } finally {
      await editor.close();
    }
  });

  it('a window started for a file never shows the sample, not even as a picture', async () => {
    const doc = {
      nodes: [{ id: 'mine', position: { x: 0, y: 0 }, data: { label: 'From the file', color: '', description: '' } }],
      edges: [],
    };
    // Every node the page ever shows, from its first parsed element on.
    const watch = `
      window.plotmarchStart = Object.freeze({ sample: false, language: '' });
      window.__shown = new Set();
      new MutationObserver(() => {
        if (document.getElementById('plotmarch-first-picture')) window.__shown.add('picture');
        for (const n of document.querySelectorAll('.react-flow__node')) window.__shown.add(n.getAttribute('data-id'));
      }).observe(document, { childList: true, subtree: true });`;
    const editor = await openEditor(chromium.browser, chromium.url, {
      initScript: watch,
      waitForNodes: false,
      host: (call) => {
        if (call.name === 'startup_state') return { value: { file: '/d/chart.pmarch', crashed: false } };
        if (call.name === 'load_flowchart') return { value: JSON.stringify(doc) };
        return { value: null };
      },
    });
    try {
      const { page } = editor;
      await page.waitForSelector('.react-flow__node[data-id="mine"]');
      const shown = await page.evaluate(() => [...(window as unknown as { __shown: Set<string> }).__shown]);
      expect(shown).toEqual(['mine']);
    } finally {
      await editor.close();
    }
  });

  // The page's named font families, as the host speaks for them.
  const NAMED = [
    'system-ui',
    'Segoe UI',
    'Roboto',
    'Helvetica Neue',
    'Arial',
    'Noto Sans',
    'PingFang SC',
    'Microsoft YaHei',
  ];
  it.each([
    [
      'only Roboto there',
      { ...Object.fromEntries(NAMED.map((f) => [f, false])), Roboto: true },
      ['Roboto', 'sans-serif'],
    ],
    ['a family the host does not speak for', Object.fromEntries(NAMED.slice(1).map((f) => [f, false])), []],
  ])("the host's word on fonts (%s) sets the picture's font list", async (_name, fonts, asked) => {
    const start = `window.plotmarchStart = Object.freeze({ sample: true, language: '', fonts: ${JSON.stringify(fonts)} });`;
    const editor = await openEditor(chromium.browser, chromium.url, { initScript: start, waitForNodes: false });
    const { page } = editor;
    try {
      await page.route(/\/assets\/index-[^/]+\.js$/, () => {
        // Never answered: the picture stays up.
      });
      await page.reload({ waitUntil: 'commit' });
      const family = await page.locator(LAYER).evaluate((layer: HTMLElement) => layer.style.fontFamily);
      expect(parseFontFamilies(family)).toEqual(asked);
    } finally {
      await editor.close();
    }
  });

  it('without the host saying the window shows the sample, the page starts as it always did', async () => {
    const editor = await openEditor(chromium.browser, chromium.url);
    try {
      await editor.page.waitForFunction(() => performance.getEntriesByName('plotmarch:ready').length > 0);
      expect(await editor.page.evaluate(() => performance.getEntriesByName('plotmarch:first-picture').length)).toBe(0);
      expect(await editor.page.locator(LAYER).count()).toBe(0);
    } finally {
      await editor.close();
    }
  });
});
