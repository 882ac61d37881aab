// A build step of the page: renders the built page's start-up window in headless Chromium (in English and
// Chinese, light and dark), and writes each ready frame's markup into index.html with the small script
// that shows the right one before the page's bundle runs (editor/shell/firstPictureLoader.ts).
import { createServer, type Server } from 'node:http';
import { readFile, writeFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';
import { transformWithOxc, type Plugin } from 'vite';
import { DEFAULT_SETTINGS } from '../editor/model/records';
import { parseFontFamilies } from '../editor/shell/firstPicture';
import { PICTURE_DATA_ID, type Picture, type PictureData } from '../editor/shell/firstPictureLoader';

/** The window's inner size of a first start (the host's default window size). */
export const PICTURE_SIZE = { width: 1200, height: 800 } as const;
const LANGUAGES = ['en', 'zh'] as const;
const THEMES = ['light', 'dark'] as const;

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
};

async function serve(dir: string): Promise<{ url: string; server: Server }> {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    const rel = normalize(path === '/' ? '/index.html' : path).replace(/^([/\\])+/, '');
    if (rel.startsWith('..')) return void res.writeHead(404).end();
    readFile(join(dir, rel)).then(
      (body) => res.writeHead(200, { 'content-type': TYPES[extname(rel)] ?? 'application/octet-stream' }).end(body),
      () => res.writeHead(404).end(),
    );
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  return { url: `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/`, server };
}

/**
 * A host that starts the window with the sample and answers every other command with nothing; it keeps
 * the window title the page gives.
 */
const HOST = `window.__windowTitle = '';
window.plotmarchHost = Object.freeze({
  invoke: (name) => Promise.resolve(name === 'startup_state' ? { file: null, crashed: false } : null),
  setTitle: (text) => { window.__windowTitle = String(text); },
});`;

/** The root element's attributes, the window's title and the editor's markup as the ready frame shows them. */
async function readyFrame(page: Page, language: string, theme: string) {
  await page.waitForFunction(
    ([language, theme]) => {
      const root = document.documentElement;
      const map = document.querySelector('.plotmarch-minimap-bitmap');
      return (
        performance.getEntriesByName('plotmarch:ready').length > 0 &&
        root.lang === language &&
        root.dataset.theme === theme &&
        map?.getAttribute('data-nodes') === String(document.querySelectorAll('.react-flow__node').length)
      );
    },
    [language, theme],
    { timeout: 60_000 },
  );
  // Settled: the same markup over a few frames apart.
  let last = '';
  for (let same = 0; same < 3;) {
    await page.waitForTimeout(100);
    const now = await page.evaluate(() => document.getElementById('root')!.innerHTML);
    same = now === last ? same + 1 : 0;
    last = now;
  }
  return page.evaluate(() => {
    const root = document.getElementById('root')!;
    const copy = root.cloneNode(true) as HTMLElement;
    // What lives in properties rather than attributes: form values and bitmaps.
    const fields = (r: HTMLElement) => [...r.querySelectorAll('input, select, textarea')];
    const liveFields = fields(root);
    fields(copy).forEach((field, i) => {
      const live = liveFields[i] as HTMLInputElement & HTMLSelectElement & HTMLTextAreaElement;
      if (field instanceof HTMLSelectElement) {
        [...field.options].forEach((o, j) => o.toggleAttribute('selected', live.options[j]!.selected));
      } else if (field instanceof HTMLTextAreaElement) field.textContent = live.value;
      else {
        field.setAttribute('value', live.value);
        field.toggleAttribute('checked', live.checked);
      }
    });
    const canvases = [...root.querySelectorAll('canvas')];
    [...copy.querySelectorAll('canvas')].forEach((canvas, i) => {
      const live = canvases[i]!;
      const img = document.createElement('img');
      for (const a of [...canvas.attributes])
        if (a.name !== 'width' && a.name !== 'height') img.setAttribute(a.name, a.value);
      const box = live.getBoundingClientRect();
      img.style.width = `${box.width}px`;
      img.style.height = `${box.height}px`;
      img.alt = '';
      img.src = live.toDataURL('image/png');
      canvas.replaceWith(img);
    });
    const attributes: Record<string, string> = {};
    for (const name of ['lang', 'data-theme', 'style']) {
      const value = document.documentElement.getAttribute(name);
      if (value !== null) attributes[name] = value;
    }
    const title = (window as unknown as { __windowTitle: string }).__windowTitle;
    const fontFamily = getComputedStyle(document.documentElement).fontFamily;
    return { picture: { attributes, title }, markup: copy.innerHTML, fontFamily };
  });
}

async function capture(browser: Browser, url: string, language: string, theme: 'light' | 'dark') {
  const context = await browser.newContext({ viewport: PICTURE_SIZE, colorScheme: theme });
  try {
    await context.addInitScript({ content: HOST });
    const page = await context.newPage();
    await page.goto(url);
    if (language !== DEFAULT_SETTINGS.language) {
      // Stored as the editor stores it, then read at the next start as a user's setting would be.
      await page.waitForFunction(() => performance.getEntriesByName('plotmarch:ready').length > 0);
      await page.evaluate(
        (language) =>
          new Promise<void>((resolve, reject) => {
            const open = indexedDB.open('PlotmarchSettings', 1);
            open.onerror = () => reject(open.error);
            open.onsuccess = () => {
              const tx = open.result.transaction('settings', 'readwrite');
              tx.objectStore('settings').put(language, 'language');
              tx.oncomplete = () => (open.result.close(), resolve());
              tx.onerror = () => reject(tx.error);
            };
          }),
        language,
      );
      await page.reload();
    }
    return await readyFrame(page, language, theme);
  } finally {
    await context.close();
  }
}

/** The loader as one inline script: its exports made plain declarations, then called. */
async function loaderScript(): Promise<string> {
  const path = fileURLToPath(new URL('../editor/shell/firstPictureLoader.ts', import.meta.url));
  const { code } = await transformWithOxc(await readFile(path, 'utf8'), path, { lang: 'ts' });
  const plain = code.replace(/^export /gm, '');
  return `(() => {\n${plain}\nshowFirstPicture(document, window);\n})();`;
}

/** A value as JSON that can stand inside a <script> element: no `<` that could end it early. */
function scriptJson(value: unknown): string {
  return JSON.stringify(value).replace(/</g, '\\u003c');
}

/**
 * The page's own style sheets written into index.html: the picture is drawn without first asking the host
 * for another file, and the inline loader runs without waiting for one. Only sheets whose text can stand in
 * a <style> element as it is: no `</style` and no relative `url()` (it would resolve against the page).
 */
async function inlineStyleSheets(dir: string, html: string): Promise<string> {
  const links = [...html.matchAll(/<link rel="stylesheet"(?: crossorigin)? href="(\/assets\/[^"]+\.css)">/g)];
  let out = html;
  for (const [tag, href] of links) {
    const css = await readFile(join(dir, href!), 'utf8');
    const relative = /url\(\s*['"]?(?!data:|#)/i.test(css);
    if (/<\/style/i.test(css) || relative) continue;
    out = out.replace(tag, () => `<style>${css}</style>`);
  }
  return out;
}

/** Writes the pictures and the loader into `dir`/index.html, in place of the entry script's tag. */
export async function writeFirstPicture(dir: string): Promise<void> {
  const file = join(dir, 'index.html');
  const html = await readFile(file, 'utf8');
  const tag = /<script type="module" crossorigin src="([^"]+)"><\/script>\s*/.exec(html);
  if (!tag) throw new Error(`${file}: no entry script to load after the first picture`);
  const { url, server } = await serve(dir);
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
  const pictures: Record<string, Picture> = {};
  const sources: string[] = [];
  let fontFamily = '';
  try {
    for (const language of LANGUAGES) {
      for (const theme of THEMES) {
        const frame = await capture(browser, url, language, theme);
        pictures[`${language} ${theme}`] = frame.picture;
        fontFamily = frame.fontFamily;
        // A string the loader turns into markup for the chosen picture only: the parser builds none of them.
        sources.push(
          `<script type="application/json" data-picture="${language} ${theme}">${scriptJson(frame.markup)}</script>`,
        );
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  const data: PictureData = {
    entry: tag[1]!,
    ...PICTURE_SIZE,
    settings: { ...DEFAULT_SETTINGS },
    fontFamilies: parseFontFamilies(fontFamily),
    pictures,
  };
  const json = scriptJson(data);
  const inserted = [
    `<script type="application/json" id="${PICTURE_DATA_ID}">${json}</script>`,
    ...sources,
    `<script>${await loaderScript()}</script>`,
  ].join('\n');
  const withoutEntry = await inlineStyleSheets(dir, html.replace(tag[0], ''));
  const out = withoutEntry.replace('<div id="root"></div>', () => `<div id="root"></div>\n${inserted}`);
  if (out === withoutEntry) throw new Error(`${file}: no root element`);
  await writeFile(file, out);
}

/** Runs the step after every build of the page. */
export function firstPicturePlugin(): Plugin {
  let outDir = '';
  return {
    name: 'first-picture',
    apply: 'build',
    configResolved(config) {
      outDir = config.build.outDir;
    },
    async closeBundle() {
      await writeFirstPicture(outDir);
    },
  };
}
