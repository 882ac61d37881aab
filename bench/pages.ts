// Benchmarks of the built editor page in headless Chromium, each beside a baseline in the same run:
// opening and drawing, dragging, layout and image export.
import { createRequire } from 'node:module';
import type { Browser, Page } from 'playwright-core';
import { launchBrowser, openEditor, startPageServer, type EditorPage, type HostScript } from '../e2e/page/harness';
import { buildLayoutRequest, type LayoutEdge, type LayoutNode } from '../editor/layout_export/layoutRequest';
import { sleep, waitUntil } from '../e2e/shared/wait';
import { documentText, generateDocument } from './generate';
import { PROBE_SCRIPT, type ProbeState } from './probe';
import { alternate, alternateMany, figureOf, quantile, type Figure } from './stats';

interface Probe extends ProbeState {
  whenDrawn(count: number, timeoutMs?: number): Promise<number>;
  watchMoves(timeoutMs?: number): Promise<number>;
  recordFrames(): () => number[];
  longestTask(from: number, to: number): number;
  frame(): Promise<number>;
}

interface BenchWindow {
  benchProbe: Probe;
  benchBaseline?: { load(text: string): void };
  benchPending?: Promise<unknown>;
  benchStart?: number;
  benchText?: string;
  ELK?: new () => { layout(graph: object): Promise<unknown> };
  benchElk?: { layout(graph: object): Promise<unknown> };
  htmlToImage?: { toPng(node: HTMLElement, options: object): Promise<string> };
}
declare const window: Window & BenchWindow;

const require = createRequire(import.meta.url);
const ELK_SCRIPT = require.resolve('elkjs/lib/elk.bundled.js');
const HTML_TO_IMAGE_SCRIPT = require.resolve('html-to-image/dist/html-to-image.js');
const VIEWPORT = { width: 1200, height: 800 };

export interface PageBenchOptions {
  pairs: number;
  editorDir: string;
  baselineDir: string;
  log(text: string): void;
  emit(figure: Figure): void;
}

type Server = Awaited<ReturnType<typeof startPageServer>>;

export class PageBench {
  private constructor(
    private readonly options: PageBenchOptions,
    private readonly browser: Browser,
    private readonly editorServer: Server,
    private readonly baselineServer: Server,
  ) {}

  static async start(options: PageBenchOptions): Promise<PageBench> {
    const editorServer = await startPageServer(options.editorDir);
    const baselineServer = await startPageServer(options.baselineDir);
    return new PageBench(options, await launchBrowser(), editorServer, baselineServer);
  }

  async close(): Promise<void> {
    await this.browser.close();
    await this.editorServer.close();
    await this.baselineServer.close();
  }

  private documents = new Map<number, string>();
  private text(count: number): string {
    let text = this.documents.get(count);
    if (!text) {
      text = documentText(generateDocument(count, count));
      this.documents.set(count, text);
    }
    return text;
  }

  /** The connections as the layout reads them: their ends and the handles they use (ports in the request). */
  private links(count: number): LayoutEdge[] {
    const doc = JSON.parse(this.text(count)) as { edges: LayoutEdge[] };
    return doc.edges.map(({ id, source, target, sourceHandle, targetHandle }) => ({
      id,
      source,
      target,
      sourceHandle,
      targetHandle,
    }));
  }

  /** A fresh editor page that opened the generated document through its Open button. */
  private async editorWith(count: number, host?: HostScript): Promise<{ editor: EditorPage; ms: number }> {
    const text = this.text(count);
    const editor = await openEditor(this.browser, this.editorServer.url, {
      viewport: VIEWPORT,
      initScript: PROBE_SCRIPT,
      waitForNodes: false,
      host: (call) => {
        if (call.name === 'open_file_dialog') return { value: '/bench/diagram.pmarch' };
        if (call.name === 'load_flowchart') return { value: text };
        return host ? host(call) : { value: null };
      },
    });
    const { page } = editor;
    await page.evaluate(() => window.benchProbe.whenDrawn(4, 30_000));
    await page.evaluate((n) => void (window.benchPending = window.benchProbe.whenDrawn(n)), count);
    // Clicked from inside the page: the click itself is not timed, and the page is busy right after it.
    await page.waitForSelector('.pm-action-open', { timeout: 10_000 });
    await page.evaluate(() => document.querySelector<HTMLButtonElement>('.pm-action-open')!.click());
    const drawnAt = (await page.evaluate(() => window.benchPending)) as number;
    const answeredAt = await page.evaluate(
      () => window.benchProbe.hostAnswers.find((a) => a.name === 'load_flowchart')!.at,
    );
    return { editor, ms: drawnAt - answeredAt };
  }

  /** A fresh baseline page drawing the same document. */
  private async baselineWith(count: number): Promise<{ page: Page; close(): Promise<void>; ms: number }> {
    const context = await this.browser.newContext({ viewport: VIEWPORT });
    await context.addInitScript({ content: PROBE_SCRIPT });
    const page = await context.newPage();
    await page.goto(this.baselineServer.url);
    await page.waitForFunction(() => window.benchBaseline !== undefined);
    await page.evaluate((text) => void (window.benchText = text), this.text(count));
    const ms = await page.evaluate(async (n) => {
      const drawn = window.benchProbe.whenDrawn(n);
      const start = performance.now();
      window.benchBaseline!.load(window.benchText!);
      return (await drawn) - start;
    }, count);
    return { page, close: () => context.close(), ms };
  }

  async open(counts: readonly number[]): Promise<void> {
    for (const count of counts) {
      this.options.log(`open ${count}`);
      const result = await alternate(
        this.options.pairs,
        async () => {
          const { editor, ms } = await this.editorWith(count);
          await editor.close();
          return ms;
        },
        async () => {
          const { close, ms } = await this.baselineWith(count);
          await close();
          return ms;
        },
        count === counts[0],
      );
      this.options.emit(figureOf(`chromium-open-${count}`, 'ms', result));
    }
  }

  async drag(count: number): Promise<void> {
    this.options.log(`drag ${count}`);
    const result = await alternateMany(
      this.options.pairs,
      async () => {
        const { editor } = await this.editorWith(count);
        const frames = await dragFrames(editor.page);
        await editor.close();
        return frames;
      },
      async () => {
        const { page, close } = await this.baselineWith(count);
        const frames = await dragFrames(page);
        await close();
        return frames;
      },
    );
    this.options.emit(figureOf(`chromium-drag-${count}-frame-median`, 'ms', result.median));
    this.options.emit(figureOf(`chromium-drag-${count}-frame-p95`, 'ms', result.p95));
  }

  async layout(counts: readonly number[]): Promise<void> {
    for (const count of counts) {
      this.options.log(`layout ${count}`);
      // Each pair gets a fresh page, so the layout always has positions to change.
      const times = { subject: [] as number[], baseline: [] as number[], ratios: [] as number[] };
      const tasks = { subject: [] as number[], baseline: [] as number[], ratios: [] as number[] };
      for (let i = count === counts[0] ? -1 : 0; i < this.options.pairs; i++) {
        let sized = '';
        const { editor } = await this.editorWith(count, (call) => {
          if (call.name === 'save_file_dialog') return { value: '/bench/sized.pmarch' };
          if (call.name === 'save_flowchart') sized = call.args.data as string;
          return { value: null };
        });
        const page = editor.page;
        await page.addScriptTag({ path: ELK_SCRIPT });
        const request = buildLayoutRequest(await measuredLayoutNodes(page, () => sized), this.links(count));
        await page.evaluate(() => void (window.benchElk = new window.ELK!()));
        let editorRun: { ms: number; longest: number };
        let elkRun: { ms: number; longest: number };
        if (i % 2 === 0) {
          editorRun = await timeEditorLayout(page);
          elkRun = await timeElkLayout(page, request);
        } else {
          elkRun = await timeElkLayout(page, request);
          editorRun = await timeEditorLayout(page);
        }
        await editor.close();
        if (i < 0) continue; // warm-up
        times.subject.push(editorRun.ms);
        times.baseline.push(elkRun.ms);
        times.ratios.push(editorRun.ms / elkRun.ms);
        tasks.subject.push(editorRun.longest);
        tasks.baseline.push(elkRun.longest);
        tasks.ratios.push(elkRun.longest > 0 ? editorRun.longest / elkRun.longest : Number.NaN);
      }
      this.options.emit(figureOf(`chromium-layout-${count}`, 'ms', times));
      this.options.emit(figureOf(`chromium-layout-${count}-longest-task`, 'ms', tasks));
    }
  }

  async export(counts: readonly number[]): Promise<void> {
    for (const count of counts) {
      const host: HostScript = (call) => {
        if (call.name === 'save_image_dialog') {
          const extensions = call.args.extensions as string[];
          return { value: `/bench/picture.${extensions[0]}` };
        }
        return { value: null };
      };
      const { editor } = await this.editorWith(count, host);
      const page = editor.page;
      await page.addScriptTag({ path: HTML_TO_IMAGE_SCRIPT });
      // Both exports are timed against the same DOM-cloning render, one render per pair.
      this.options.log(`export ${count}`);
      const result = await alternateMany(
        this.options.pairs,
        async () => ({
          png: await timeEditorExport(page, '.pm-action-png', 'save_binary_file'),
          svg: await timeEditorExport(page, '.pm-action-svg', 'save_text_file'),
        }),
        async () => {
          const ms = await timeDomCloningRender(page);
          return { png: ms, svg: ms };
        },
        count === counts[0],
      );
      this.options.emit(figureOf(`chromium-export-png-${count}`, 'ms', result.png));
      this.options.emit(figureOf(`chromium-export-svg-${count}`, 'ms', result.svg));
      await editor.close();
    }
  }
}

/** Drags the node nearest the middle of the canvas once round a circle, one pointer move per frame. */
async function dragFrames(page: Page): Promise<{ median: number; p95: number }> {
  const RADIUS = 150;
  const STEPS = 60;
  const start = await page.evaluate((radius) => {
    const canvas = document.querySelector('.react-flow')!.getBoundingClientRect();
    const aimX = canvas.left + canvas.width / 2 - radius;
    const aimY = canvas.top + canvas.height / 2;
    let best: { x: number; y: number; d: number; id: string; transform: string } | null = null;
    for (const el of document.querySelectorAll<HTMLElement>('.react-flow__node')) {
      const r = el.getBoundingClientRect();
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      const d = Math.hypot(x - aimX, y - aimY);
      if (!best || d < best.d) best = { x, y, d, id: el.dataset.id!, transform: el.style.transform };
    }
    if (!best) throw new Error('no node to drag');
    return best;
  }, RADIUS);
  await page.mouse.move(start.x, start.y);
  await page.evaluate(() => void (window.benchPending = Promise.resolve(window.benchProbe.recordFrames())));
  await page.mouse.down();
  for (let i = 1; i <= STEPS; i++) {
    const a = Math.PI - (2 * Math.PI * i) / STEPS;
    await page.mouse.move(start.x + RADIUS + RADIUS * Math.cos(a), start.y - RADIUS * Math.sin(a));
    await page.evaluate(() => window.benchProbe.frame());
    if (i === STEPS / 2) {
      // Halfway round, the node must have followed: a press that started a connection or a pan
      // instead would time the wrong gesture.
      const moved = await page.evaluate(
        ({ id, transform }) =>
          document.querySelector<HTMLElement>(`.react-flow__node[data-id="${id}"]`)?.style.transform !== transform,
        start,
      );
      if (!moved) throw new Error('the dragged node did not move');
    }
  }
  await page.mouse.up();
  const stamps = await page.evaluate(async () => ((await window.benchPending) as () => number[])());
  const deltas = stamps.slice(1).map((t, i) => t - stamps[i]);
  return { median: quantile(deltas, 0.5), p95: quantile(deltas, 0.95) };
}

/**
 * The nodes as the editor's layout reads them: kinds from the records, sizes as the editor measured them. Only
 * the nodes in view are drawn, so the sizes come from the document the editor saves, which holds every one.
 */
async function measuredLayoutNodes(page: Page, savedText: () => string): Promise<LayoutNode[]> {
  await page.evaluate(() => document.querySelector<HTMLButtonElement>('.pm-action-save')!.click());
  await waitUntil(() => (savedText() === '' ? undefined : true), 'the editor to save', {
    timeout: 60_000,
    interval: 20,
  });
  const doc = JSON.parse(savedText()) as { nodes: LayoutNode[] };
  return doc.nodes.map(({ id, type, measured }) => ({ id, type, position: { x: 0, y: 0 }, measured }));
}

async function timeEditorLayout(page: Page): Promise<{ ms: number; longest: number }> {
  await page.evaluate(() => {
    window.benchPending = window.benchProbe.watchMoves();
    window.benchStart = performance.now();
    document.querySelector<HTMLButtonElement>('.pm-action-layout')!.click();
  });
  const run = await page.evaluate(async () => {
    const at = (await window.benchPending) as number;
    // Long tasks are reported a little after they end.
    await new Promise((r) => setTimeout(r, 400));
    return { ms: at - window.benchStart!, longest: window.benchProbe.longestTask(window.benchStart!, at) };
  });
  await sleep(400); // the fit of the view that follows
  return run;
}

async function timeElkLayout(page: Page, request: object): Promise<{ ms: number; longest: number }> {
  return page.evaluate(async (graph) => {
    const start = performance.now();
    await window.benchElk!.layout(structuredClone(graph));
    const end = performance.now();
    await new Promise((r) => setTimeout(r, 400));
    return { ms: end - start, longest: window.benchProbe.longestTask(start, end) };
  }, request);
}

async function timeEditorExport(page: Page, button: string, command: string): Promise<number> {
  const ms = await page.evaluate(
    async ([selector, name]) => {
      const probe = window.benchProbe;
      const before = probe.hostCalls.length;
      const start = performance.now();
      document.querySelector<HTMLButtonElement>(selector)!.click();
      for (;;) {
        const call = probe.hostCalls.slice(before).find((c) => c.name === name);
        if (call) return call.at - start;
        if (performance.now() - start > 120_000) throw new Error(`${name} was not called`);
        await new Promise((r) => setTimeout(r, 5));
      }
    },
    [button, command] as const,
  );
  // Let the export finish and bring the overlays back before the next run.
  await page.waitForFunction(() => getComputedStyle(document.querySelector('.pm-toolbar')!).visibility !== 'hidden');
  await sleep(100);
  return ms;
}

async function timeDomCloningRender(page: Page): Promise<number> {
  return page.evaluate(async () => {
    const layer = document.querySelector<HTMLElement>('.react-flow__viewport')!;
    const area = document.querySelector<HTMLElement>('.react-flow')!;
    const start = performance.now();
    await window.htmlToImage!.toPng(layer, {
      backgroundColor: '#fff',
      pixelRatio: 3,
      width: area.clientWidth,
      height: area.clientHeight,
    });
    return performance.now() - start;
  });
}
