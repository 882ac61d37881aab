// Drives the built page (build/page) in Debian's headless Chromium with a scripted host bridge.
import { createServer, type Server } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect, vi } from 'vitest';
import type { FlowEdge, FlowNode } from '../../editor/model/records';

export const PAGE_DIR = process.env.PLOTMARCH_PAGE_DIR ?? fileURLToPath(new URL('../../build/page/', import.meta.url));

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
};

export async function startPageServer(dir = PAGE_DIR): Promise<{ url: string; close(): Promise<void> }> {
  const server: Server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    const rel = normalize(path === '/' ? '/index.html' : path).replace(/^([/\\])+/, '');
    if (rel.startsWith('..')) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(join(dir, rel));
      res.writeHead(200, { 'content-type': CONTENT_TYPES[extname(rel)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

export async function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-quic',
    ],
  });
}

export interface HostCall {
  name: string;
  args: Record<string, unknown>;
}

/** What the scripted host answers: a value, or `{ error }` to reject with that text. */
export type HostAnswer = { value: unknown } | { error: string };
export type HostScript = (call: HostCall) => HostAnswer | Promise<HostAnswer>;

export interface EditorPage {
  page: Page;
  context: BrowserContext;
  /** Every host command the page sent, in order. */
  calls: HostCall[];
  /** Every title the page set, in order. */
  titles: string[];
  /** Replaces the answering script for the commands that follow. */
  setHost(script: HostScript): void;
  close(): Promise<void>;
}

/** Answers every command with null: dialogs are cancelled, writes succeed. */
const defaultHost: HostScript = () => ({ value: null });

export interface OpenOptions {
  host?: HostScript;
  viewport?: { width: number; height: number };
  /** Runs in the page before any of its scripts (for fake clocks and the like). */
  initScript?: string;
  /** Waits for the sample's nodes to be drawn before returning (default true). */
  waitForNodes?: boolean;
}

export async function openEditor(browser: Browser, baseUrl: string, options: OpenOptions = {}): Promise<EditorPage> {
  const context = await browser.newContext({ viewport: options.viewport ?? { width: 1200, height: 800 } });
  const calls: HostCall[] = [];
  const titles: string[] = [];
  let script = options.host ?? defaultHost;
  await context.exposeBinding('__testHostInvoke', async (_source, name: string, args: Record<string, unknown>) => {
    const call = { name, args };
    calls.push(call);
    return script(call);
  });
  await context.exposeBinding('__testHostSetTitle', (_source, text: string) => {
    titles.push(text);
  });
  await context.addInitScript(() => {
    const w = window as unknown as {
      __testHostInvoke(name: string, args: unknown): Promise<{ value?: unknown; error?: string }>;
      __testHostSetTitle(text: string): void;
      __testHostCounts: { sent: number; answered: number };
      plotmarchHost: unknown;
    };
    // Commands sent and answers handed to the page, for waits on a quiet host.
    const counts = { sent: 0, answered: 0 };
    w.__testHostCounts = counts;
    w.plotmarchHost = Object.freeze({
      invoke: (name: string, args: unknown) => {
        counts.sent++;
        return w.__testHostInvoke(name, args ?? {}).then((answer) => {
          counts.answered++;
          return 'error' in answer && answer.error !== undefined
            ? Promise.reject(answer.error)
            : (answer.value ?? null);
        });
      },
      setTitle: (text: string) => {
        document.title = text;
        void w.__testHostSetTitle(text);
      },
    });
  });
  if (options.initScript) await context.addInitScript({ content: options.initScript });
  const page = await context.newPage();
  await page.goto(baseUrl);
  if (options.waitForNodes !== false) {
    await page.waitForSelector('.react-flow__node', { timeout: 15_000 }).catch(() => undefined);
  }
  return {
    page,
    context,
    calls,
    titles,
    setHost(next) {
      script = next;
    },
    close: () => context.close(),
  };
}

/**
 * Serves the built page and starts Chromium before the tests of the calling file (or describe block),
 * and stops both after them. An editor opened with `open` is closed after the test that opened it.
 */
export function usePageBrowser(): {
  readonly browser: Browser;
  readonly url: string;
  open(options?: OpenOptions): Promise<EditorPage>;
} {
  let browser: Browser | undefined;
  let server: Awaited<ReturnType<typeof startPageServer>> | undefined;
  const opened: EditorPage[] = [];
  beforeAll(async () => {
    server = await startPageServer();
    browser = await launchBrowser();
  });
  afterEach(async () => {
    // A test may have closed its editor itself already.
    await Promise.all(opened.splice(0).map((editor) => editor.close().catch(() => undefined)));
  });
  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });
  return {
    async open(options) {
      const editor = await openEditor(this.browser, this.url, options);
      opened.push(editor);
      return editor;
    },
    get browser() {
      if (!browser) throw new Error('the browser is not started yet');
      return browser;
    },
    get url() {
      if (!server) throw new Error('the page server is not started yet');
      return server.url;
    },
  };
}

/**
 * Clicks a node near its lower right corner: at the start-up fit the floating toolbar's action row
 * covers the middle of the Start node.
 */
export async function clickNodeCorner(
  page: Page,
  id: string,
  options: { modifiers?: ('Control' | 'Shift')[] } = {},
): Promise<void> {
  const node = page.locator(`.react-flow__node[data-id="${id}"]`);
  const box = await node.boundingBox();
  if (!box) throw new Error(`node ${id} is not drawn`);
  await node.click({ position: { x: box.width - 8, y: box.height - 8 }, modifiers: options.modifiers });
}

/**
 * Waits until the host is quiet: every command the page sent is recorded and answered, and the page has
 * run what it does at once with each answer (a command that follows an answer directly is sent by then
 * and counted). This is the marker for checks that an answer led to nothing more.
 */
export async function hostQuiet(editor: EditorPage, timeout = 10_000): Promise<void> {
  const counts = () =>
    editor.page.evaluate(
      () => (window as unknown as { __testHostCounts: { sent: number; answered: number } }).__testHostCounts,
    );
  await vi.waitFor(
    async () => {
      // A separate task from the one that handed over the last answer, so its follow-up has run.
      const { sent, answered } = await counts();
      if (sent !== answered || editor.calls.length < sent) {
        throw new Error(`the host is not quiet: ${sent} sent, ${answered} answered, ${editor.calls.length} recorded`);
      }
    },
    { timeout, interval: 20 },
  );
}

/** Dismisses every alert at once (a pending alert blocks the page) and keeps its text. */
export function collectAlerts(page: Page): string[] {
  const texts: string[] = [];
  page.on('dialog', (dialog) => {
    texts.push(dialog.message());
    void dialog.dismiss();
  });
  return texts;
}

/**
 * Saves and returns the text the host was asked to write by that save: by Ctrl+S (`blur` first takes the
 * focus from a field, so the key reaches the editor with nothing in edit) or by the Save button.
 */
export async function savedText(
  editor: EditorPage,
  how: { by?: 'key' | 'button'; blur?: boolean } = {},
): Promise<string> {
  const writes = () => editor.calls.filter((c) => c.name === 'save_flowchart');
  const before = writes().length;
  if (how.by === 'button') {
    await editor.page.locator('.pm-action-save').click();
  } else {
    if (how.blur) await editor.page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await editor.page.keyboard.press('Control+s');
  }
  await expect.poll(() => writes().length).toBe(before + 1);
  return String(writes()[before]!.args.data);
}

/** The document a save writes (see `savedText`), read back. */
export async function savedDocument<T = { nodes: FlowNode[]; edges: FlowEdge[] }>(
  editor: EditorPage,
  how: { by?: 'key' | 'button'; blur?: boolean } = {},
): Promise<T> {
  return JSON.parse(await savedText(editor, how)) as T;
}

/**
 * The RGBA pixels of a PNG (base64) as the page's browser decodes it: of the whole picture, or of `box` (in
 * picture pixels), row by row; with the size of the whole picture.
 */
export async function pngPixels(
  page: Page,
  b64: string,
  box?: { x: number; y: number; width: number; height: number },
): Promise<{ width: number; height: number; data: Buffer }> {
  const decoded = await page.evaluate(
    async ({ b64, box }) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const c = document.createElement('canvas');
      [c.width, c.height] = [img.naturalWidth, img.naturalHeight];
      const ctx = c.getContext('2d')!;
      ctx.drawImage(img, 0, 0);
      const area = box ?? { x: 0, y: 0, width: c.width, height: c.height };
      const data = ctx.getImageData(area.x, area.y, area.width, area.height).data;
      // As Base64: a screenshot's pixels are millions of numbers.
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return { width: c.width, height: c.height, rgba: btoa(text) };
    },
    { b64, box },
  );
  return { width: decoded.width, height: decoded.height, data: Buffer.from(decoded.rgba, 'base64') };
}

/** Waits for the page's ready mark: the start-up diagram is drawn and fitted. */
export async function pageReady(page: Page, timeout = 15_000): Promise<void> {
  await page
    .waitForFunction(() => performance.getEntriesByName('plotmarch:ready').length > 0, undefined, { timeout })
    .catch(() => {
      throw new Error(`the page did not mark itself ready within ${timeout} ms`);
    });
}

/**
 * Waits until the canvas is at rest: every node measured (drawn visible), no gesture in progress (a
 * node or pane drag, a connection being drawn, a selection rectangle), no pan or zoom animation
 * scheduled, no transition running (a hover fading) and the same view transform in three successive frames. A wait for an input's effects
 * starts after the input was handled (playwright's input calls return then), so an animation it
 * starts is already scheduled and counts as movement.
 */
export async function canvasAtRest(page: Page, timeout = 10_000): Promise<void> {
  const busy = await page.evaluate(async (limit) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const view = () => document.querySelector('.react-flow__viewport')?.getAttribute('style') ?? '';
    const moving = (): string | null => {
      const renderer = document.querySelector('.react-flow__renderer') as (Element & { __transition?: object }) | null;
      if (renderer?.__transition && Object.keys(renderer.__transition).length > 0) return 'a pan or zoom animation';
      if (document.querySelector('.react-flow__node.dragging')) return 'a node drag';
      if (document.querySelector('.react-flow__pane.dragging')) return 'a pane drag';
      if (document.querySelector('.react-flow__connectionline')) return 'a connection being drawn';
      if (document.querySelector('.react-flow__selection')) return 'a selection rectangle';
      // Finite ones only: an animated connection's dashes run for ever.
      const fading = document
        .getAnimations()
        .some((a) => a.playState === 'running' && a.effect?.getTiming().iterations !== Infinity);
      if (fading) return 'a transition running';
      for (const node of document.querySelectorAll('.react-flow__node')) {
        if (getComputedStyle(node).visibility !== 'visible') return `node ${node.getAttribute('data-id')} unmeasured`;
      }
      return null;
    };
    const end = performance.now() + limit;
    let last = '';
    let same = 0;
    let why: string | null = 'no frame drawn';
    while (performance.now() < end) {
      await frame();
      const now = view();
      why = moving();
      same = why === null && now === last ? same + 1 : 0;
      if (why === null && now !== last) why = 'the view transform changing';
      last = now;
      if (same >= 2) return null;
    }
    return why;
  }, timeout);
  if (busy !== null) throw new Error(`the canvas did not come to rest within ${timeout} ms: ${busy}`);
}

/**
 * Takes over the 60-second timer, so a test fires the periodic save itself (window.__periodicTick()). A tick
 * also moves the page's clock on by the period, as the minute the real timer waits would have.
 */
export const PERIODIC_BY_HAND = `
  const RealDate = Date;
  let shift = 0;
  window.Date = class extends RealDate {
    constructor(...args) { if (args.length === 0) super(RealDate.now() + shift); else super(...args); }
    static now() { return RealDate.now() + shift; }
  };
  const realSet = window.setInterval.bind(window);
  const realClear = window.clearInterval.bind(window);
  const periodic = new Map();
  window.setInterval = (fn, ms, ...rest) => {
    if (ms !== 60000) return realSet(fn, ms, ...rest);
    const id = realSet(() => {}, 1e9);
    periodic.set(id, fn);
    return id;
  };
  window.clearInterval = (id) => { periodic.delete(id); realClear(id); };
  window.__periodicTick = () => { shift += 60000; for (const fn of [...periodic.values()]) fn(); };
`;

/** How many nodes the overview map last painted (every node with a size, in view or not). */
export async function mapNodeCount(page: Page): Promise<number> {
  return Number((await page.locator('.plotmarch-minimap-bitmap').getAttribute('data-nodes')) ?? 0);
}
