// Benchmarks of the real program (WebKitGTK under X, driven through WebKitWebDriver), each beside the bare
// @xyflow/react page (bench/page/) compiled into the same host sources: opening, dragging, layout, the
// worst page round trip while the heavy work runs, memory, and the traces of Open and Layout.
//
// The file dialogs are not shown: the page's messages to the host pass through a hook that answers the
// dialog commands at once with a prepared path (as a user who knows the file would) and hands every other
// command to the host unchanged, noting when it was asked and answered.
import { execFileSync } from 'node:child_process';
import { closeSync, fsyncSync, mkdirSync, openSync, readFileSync, renameSync, writeFileSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { AppHome, AppSession, mainWindowsOf } from '../e2e/host/app';
import { sleep, waitUntil } from '../e2e/shared/wait';
import { buildLayoutRequest, type LayoutEdge, type LayoutNode } from '../editor/layout_export/layoutRequest';
import { HostSession, monotonicToEpoch } from './driver';
import { documentText, generateDocument, type GeneratedDocument } from './generate';
import { buildHostWithPage, findProgram, PeakMemory, treeRssKiB } from './host';
import { PROBE_SCRIPT } from './probe';
import { alternate, alternateMany, figureOf, quantile, skipped, type Figure, type PairResult } from './stats';
import { firstAt, phaseTable, type Phase } from './trace';

export interface RealBenchOptions {
  pairs: number;
  root: string;
  log(text: string): void;
  emit(figure: Figure): void;
  report(name: string, text: string): void;
}

const MiB = (kib: number) => kib / 1024;

// Answers the dialog commands from `benchProbe.dialogAnswers` and times every other command.
const CHANNEL_HOOK = String.raw`
const probe = window.benchProbe;
probe.dialogAnswers = probe.dialogAnswers || {};
probe.binarySaves = probe.binarySaves || [];
const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.plotmarch;
if (!channel) throw new Error('no host channel');
if (!probe.hooked) {
  probe.hooked = true;
  // Calls go out as JSON texts with an id; answers come back through the page's receive function.
  const calls = new Map();
  const receive = window.__plotmarchReceive;
  Object.defineProperty(window, '__plotmarchReceive', {
    configurable: true,
    value: (text) => {
      try {
        const answer = JSON.parse(text);
        if (calls.has(answer.id)) {
          probe.hostAnswers.push({ name: calls.get(answer.id), at: performance.now() });
          calls.delete(answer.id);
        }
      } catch (e) {}
      return receive(text);
    },
  });
  const post = channel.postMessage;
  // Reads one call's text: its message (null when it is no call), noting the call and a picture it saves.
  const watchCall = (text) => {
    let message;
    // A call with a body: the mark, its JSON on one line (naming the argument in 'body', else 'data'),
    // then the argument's text; only where it starts and its length are read here.
    let picture = null;
    try {
      const mark = 'plotmarch-body\n';
      const framed = typeof text === 'string' && text.startsWith(mark);
      const end = framed ? text.indexOf('\n', mark.length) : -1;
      message = JSON.parse(framed ? text.slice(mark.length, end) : text);
      const args = message && message.args;
      if (framed && args && (message.body || 'data') === 'base64Data') {
        picture = { head: text.substr(end + 1, 44), length: text.length - end - 1 };
      } else if (args && typeof args.base64Data === 'string') {
        picture = { head: args.base64Data.slice(0, 44), length: args.base64Data.length };
      }
    } catch (e) {
      return null;
    }
    if (!message || message.kind !== 'invoke') return null;
    probe.hostCalls.push({ name: message.name, at: performance.now() });
    if (message.name === 'save_binary_file' && picture) {
      // The picture's size from its PNG header (width and height, big-endian, at bytes 16 and 20).
      const head = atob(picture.head);
      const word = (i) => ((head.charCodeAt(i) << 24) | (head.charCodeAt(i + 1) << 16) | (head.charCodeAt(i + 2) << 8) | head.charCodeAt(i + 3)) >>> 0;
      probe.binarySaves.push({ width: word(16), height: word(20), bytes: picture.length * 0.75 });
    }
    return message;
  };
  // A call with a long text may be posted to the app's scheme instead: the same text, answered by the
  // response (the next call's key, a line feed, the answer).
  const fetchPage = window.fetch;
  window.fetch = function (address, init) {
    const message = typeof address === 'string' && address.startsWith('plotmarch://app/.call/') && init ? watchCall(init.body) : null;
    const fetched = fetchPage.apply(this, arguments);
    if (!message) return fetched;
    return fetched.then((response) => {
      if (response.status === 200) {
        response.clone().text().then((text) => probe.hostAnswers.push({ name: message.name, at: performance.now() }));
      }
      return response;
    });
  };
  Object.defineProperty(channel, 'postMessage', {
    configurable: true,
    writable: true,
    value: function (text) {
      const message = watchCall(text);
      if (!message) return post.call(this, text);
      const name = message.name;
      if (Object.prototype.hasOwnProperty.call(probe.dialogAnswers, name)) {
        probe.hostAnswers.push({ name, at: performance.now() });
        const answer = JSON.stringify({ id: message.id, ok: true, value: probe.dialogAnswers[name] });
        queueMicrotask(() => receive(answer));
        return;
      }
      calls.set(message.id, name);
      return post.call(this, text);
    },
  });
}
return 0;`;

// Watches one Open: when nodes of the new document are first in the page, all measured, the view moved,
// and the first frame of a steady drawing (measured, and the same number of nodes on the next frame).
// Also keeps the longest gap of a 10 ms timer (the page's longest stall; WebKit has no Long Tasks API).
const WATCH_OPEN = String.raw`
const old = new Set(arguments[0]);
const count = arguments[1];
const before = document.querySelector('.react-flow__viewport')?.style.transform;
const w = { start: performance.now(), stall: 0, firstNode: null, measured: null, fitted: null, done: null };
window.benchWatch = w;
let last = performance.now();
const tick = () => {
  const t = performance.now();
  w.stall = Math.max(w.stall, t - last - 10);
  last = t;
  if (w.done === null) setTimeout(tick, 10);
};
setTimeout(tick, 10);
let candidate = null;
let previous = -1;
const frame = (t) => {
  const nodes = document.querySelectorAll('.react-flow__node');
  let fresh = nodes.length > 0;
  if (fresh) for (const n of nodes) if (old.has(n.dataset.id)) { fresh = false; break; }
  if (fresh && w.firstNode === null) w.firstNode = t;
  // Every node has its size: drawn, or shown in the overview map of a canvas that draws only what is in view.
  const sized = Math.max(nodes.length, Number(document.querySelector('.plotmarch-minimap-bitmap')?.dataset.nodes ?? 0)) === count;
  const measured = fresh && sized && !document.querySelector('.react-flow__node[style*="visibility: hidden"]');
  if (measured && w.measured === null) w.measured = t;
  const view = document.querySelector('.react-flow__viewport')?.style.transform;
  if (fresh && view !== before && w.fitted === null) w.fitted = t;
  if (measured && candidate !== null && nodes.length === previous) w.done = candidate;
  else candidate = measured ? t : null;
  previous = nodes.length;
  if (w.done === null) requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
return 0;`;

/** A user's pause between a document appearing and their first Save. */
const FIRST_SAVE_PAUSE_MS = 2000;

// Watches an operation that ends with a host command answered (save, export) or a node moved (layout).
const WATCH_WORK = String.raw`
const [until] = arguments;
const probe = window.benchProbe;
const w = { start: performance.now(), stall: 0, done: null, moved: null, stallToMove: null, settled: null };
window.benchWatch = w;
let last = performance.now();
const tick = () => {
  const t = performance.now();
  w.stall = Math.max(w.stall, t - last - 10);
  last = t;
  if (until === 'moved' ? w.settled === null && w.done !== -1 : w.done === null) setTimeout(tick, 10);
};
setTimeout(tick, 10);
if (until === 'moved') {
  // After the first move the rest of the change comes (slices, then the fit's animation): settled once
  // neither a node, the view nor the overview map has changed for QUIET ms.
  const QUIET = 600;
  const settle = () => {
    let lastChange = performance.now();
    const observer = new MutationObserver(() => { lastChange = performance.now(); });
    observer.observe(document.querySelector('.react-flow'), {
      attributes: true, attributeFilter: ['style', 'data-paints', 'transform'], subtree: true,
    });
    const check = () => {
      if (performance.now() - lastChange > QUIET) { observer.disconnect(); w.settled = lastChange; }
      else setTimeout(check, 50);
    };
    setTimeout(check, 50);
  };
  probe.watchMoves(600000).then((at) => { w.moved = at; w.done = at; w.stallToMove = w.stall; settle(); }, () => { w.done = -1; });
} else {
  const from = probe.hostAnswers.length;
  const poll = () => {
    const answer = probe.hostAnswers.slice(from).find((a) => a.name === until);
    if (answer) w.done = answer.at;
    else setTimeout(poll, 5);
  };
  poll();
}
return 0;`;

interface Watch {
  start: number;
  stall: number;
  done: number | null;
  firstNode?: number | null;
  measured?: number | null;
  fitted?: number | null;
  moved?: number | null;
  /** The page's longest stall up to the first move (a layout's watch); `stall` then runs on to `settled`. */
  stallToMove?: number | null;
  settled?: number | null;
}

interface Launched {
  session: HostSession;
  pid: number;
  bare: boolean;
}

export class RealBench {
  private readonly homes: AppHome[] = [];
  private readonly files = new Map<number, { text: string }>();
  private bareBinaryPath: string | null = null;
  private readonly work: string;
  private runs = 0;

  constructor(private readonly options: RealBenchOptions) {
    const home = new AppHome();
    this.homes.push(home);
    this.work = home.dir;
  }

  cleanUp() {
    for (const home of this.homes.splice(0)) home.remove();
  }

  private get editorBinary() {
    return join(this.options.root, 'build/plotmarch');
  }

  /** The same host sources with the bare @xyflow/react page (build/bench-page) compiled in. */
  private bareBinary(): string {
    if (this.bareBinaryPath) return this.bareBinaryPath;
    this.options.log('building the host with the bare @xyflow/react page');
    this.bareBinaryPath = buildHostWithPage(this.options.root, 'build/bench-page', 'build/bench-host-xyflow');
    return this.bareBinaryPath;
  }

  /** The text of a generated document. */
  private file(count: number): { text: string } {
    let f = this.files.get(count);
    if (!f) {
      f = { text: documentText(generateDocument(count, count)) };
      this.files.set(count, f);
    }
    return f;
  }

  private async launch(bare: boolean): Promise<Launched> {
    const binary = bare ? this.bareBinary() : this.editorBinary;
    const home = new AppHome();
    this.homes.push(home);
    const session = await HostSession.start(home, binary);
    try {
      await session.scriptTimeout(600_000);
      const pid = findProgram(binary);
      if (pid === null) throw new Error(`the started program ${binary} was not found`);
      if (bare) await waitFor(session, 'return window.benchBaseline !== undefined', 300_000);
      // The editor's start-up drawing first, so its own start is not timed as part of the work.
      else await waitFor(session, 'return performance.getEntriesByName("plotmarch:ready").length > 0', 300_000);
      await session.run(`${PROBE_SCRIPT}; return 0;`);
      await session.run(CHANNEL_HOOK);
      return { session, pid, bare };
    } catch (error) {
      await session.stop();
      throw error;
    }
  }

  /**
   * Polls `script` (a no-op that reads one value) until it returns true, keeping the longest round trip:
   * how long the page keeps a script waiting while it works.
   */
  private async pollUntil(run: Launched, script: string, timeoutMs = 600_000): Promise<number> {
    let worst = 0;
    const end = Date.now() + timeoutMs;
    for (;;) {
      const t = performance.now();
      let done: boolean;
      try {
        // A page reloaded meanwhile (its web process ended) has lost the watch: the script throws.
        done = await run.session.run<boolean>(script);
      } catch (error) {
        const reloaded = await run.session
          .run<boolean>('return window.benchProbe === undefined')
          .catch(() => 'driver gone' as const);
        if (reloaded === true)
          throw new Error('the page was reloaded while working (its web process ended)', { cause: error });
        if (reloaded === 'driver gone')
          throw new Error('the driver stopped answering (the program or its web process ended)', { cause: error });
        throw error;
      }
      worst = Math.max(worst, performance.now() - t);
      if (done) return worst;
      if (Date.now() > end) throw new Error(`timed out waiting for ${script}`);
      await sleep(20);
    }
  }

  /** Opens the document of `count` nodes: ms from the file's text in the page to a steady drawing. */
  private async open(
    run: Launched,
    count: number,
    memory?: { peakKiB: number },
  ): Promise<{ ms: number; worstRoundTrip: number; watch: Watch; phases: Phase[]; path: string }> {
    // A copy per run: a run that saves must not change the document the next runs open.
    const path = join(this.work, `run-${++this.runs}-${count}.pmarch`);
    writeFileSync(path, this.file(count).text);
    const toEpoch = monotonicToEpoch();
    const oldIds = await run.session.run<string[]>(
      'return [...document.querySelectorAll(".react-flow__node")].map((n) => n.dataset.id)',
    );
    await run.session.run(WATCH_OPEN, oldIds, count);
    const sampler = memory ? new PeakMemory(() => run.pid) : null;
    sampler?.start();
    const clickedAt = await run.session.run<number>(
      run.bare
        ? 'const at = performance.now(); window.benchBaseline.open(arguments[0]); return at;'
        : 'window.benchProbe.dialogAnswers.open_file_dialog = arguments[0]; const at = performance.now(); document.querySelector(".pm-action-open").click(); return at;',
      path,
    );
    let worstRoundTrip: number;
    try {
      worstRoundTrip = await this.pollUntil(run, 'return window.benchWatch.done !== null');
    } finally {
      sampler?.stop();
    }
    if (memory && sampler) memory.peakKiB = sampler.peakKiB;
    const page = await run.session.run<{
      watch: Watch;
      asked?: number;
      answered?: number;
      origin: number;
      resources: { name: string; end: number }[];
    }>(
      `const p = window.benchProbe;
       return {
         watch: window.benchWatch,
         asked: p.hostCalls.filter((c) => c.name === 'load_flowchart').pop()?.at,
         answered: p.hostAnswers.filter((c) => c.name === 'load_flowchart').pop()?.at,
         origin: performance.timeOrigin,
         resources: performance.getEntriesByType('resource').filter((e) => e.startTime > arguments[0])
           .map((e) => ({ name: e.name.split('/').pop(), end: e.responseEnd })),
       };`,
      clickedAt,
    );
    if (page.answered === undefined) throw new Error('the page did not read the file through load_flowchart');
    const { watch } = page;
    // Host times (monotonic) on the page's clock.
    const hostAt = (event: string) => {
      const at = firstAfter(run.session.trace(), event, 'load_flowchart', page.origin + clickedAt, toEpoch);
      return at === undefined ? undefined : at - page.origin - clickedAt;
    };
    const since = (at: number | null | undefined) => (at === null || at === undefined ? undefined : at - clickedAt);
    const phases: Phase[] = [
      { name: 'file asked for (load_flowchart sent)', ms: since(page.asked) },
      { name: 'host has the request', ms: hostAt('command') },
      { name: 'host has read the file and answers', ms: hostAt('answered') },
      { name: 'text in the page', ms: since(page.answered) },
      ...page.resources.map((r) => ({ name: `loaded ${r.name}`, ms: since(r.end) })),
      { name: 'nodes first in the page', ms: since(watch.firstNode) },
      { name: 'every drawn node measured', ms: since(watch.measured) },
      { name: 'view moved (fit)', ms: since(watch.fitted) },
      { name: 'steady drawing (end of open-N)', ms: since(watch.done) },
      { name: 'longest stall of the page (duration)', ms: watch.stall },
    ];
    return { ms: watch.done! - page.answered, worstRoundTrip, watch, phases, path };
  }

  private async stop(run: Launched) {
    await run.session.stop();
  }

  async openBenchmark(counts: readonly number[]): Promise<void> {
    this.requireProgram();
    this.bareBinary();
    for (const count of counts) {
      this.options.log(`open ${count} (real program)`);
      const pairs = count >= 5000 ? Math.min(this.options.pairs, 3) : this.options.pairs;
      const side = async (bare: boolean) => {
        const run = await this.launch(bare);
        try {
          const memory = { peakKiB: 0 };
          const r = await this.open(run, count, memory);
          await sleep(2000);
          const settled = treeRssKiB(run.pid);
          return { ms: r.ms, peak: MiB(memory.peakKiB), settled: MiB(settled) };
        } finally {
          await this.stop(run);
        }
      };
      const result = await alternateMany(
        pairs,
        () => side(false),
        () => side(true),
        count === counts[0],
      );
      this.options.emit(figureOf(`open-${count}`, 'ms', result.ms));
      if (count >= 5000) {
        this.options.emit(figureOf(`memory-${count}-peak`, 'MiB', result.peak));
        this.options.emit(figureOf(`memory-${count}-settled`, 'MiB', result.settled));
      }
    }
  }

  async dragBenchmark(counts: readonly number[]): Promise<void> {
    this.requireProgram();
    this.bareBinary();
    for (const count of counts) {
      this.options.log(`drag ${count} (real program)`);
      const side = async (bare: boolean) => {
        const run = await this.launch(bare);
        try {
          await this.open(run, count);
          await sleep(500);
          return await dragFrames(run);
        } finally {
          await this.stop(run);
        }
      };
      const result = await alternateMany(
        count >= 3000 ? Math.min(this.options.pairs, 3) : this.options.pairs,
        () => side(false),
        () => side(true),
        count === counts[0],
      );
      this.options.emit(figureOf(`drag-${count}-frame-median`, 'ms', result.median));
      this.options.emit(figureOf(`drag-${count}-frame-p95`, 'ms', result.p95));
    }
  }

  /** The layout request for the document: kinds and handles from the records, sizes as the bare page drew them. */
  private async layoutRequest(bareRun: Launched, count: number): Promise<object> {
    const doc = JSON.parse(this.file(count).text) as {
      nodes: { id: string; type?: string }[];
      edges: LayoutEdge[];
    };
    const sizes = await bareRun.session.run<Record<string, { width: number; height: number }>>(
      `const out = {};
       for (const el of document.querySelectorAll('.react-flow__node')) out[el.dataset.id] = { width: el.offsetWidth, height: el.offsetHeight };
       return out;`,
    );
    const nodes: LayoutNode[] = doc.nodes.map((n) => ({
      id: n.id,
      type: n.type,
      position: { x: 0, y: 0 },
      measured: sizes[n.id],
    }));
    const edges = doc.edges.map(({ id, source, target, sourceHandle, targetHandle }) => ({
      id,
      source,
      target,
      sourceHandle,
      targetHandle,
    }));
    return buildLayoutRequest(nodes, edges);
  }

  /**
   * The editor's Layout: ms from the button to the first node moved, the page's longest stall until then,
   * and its longest stall until the layout has settled (every slice applied and the fit's animation over).
   */
  private async editorLayout(
    run: Launched,
  ): Promise<{ ms: number; stall: number; settledStall: number; worstRoundTrip: number }> {
    await run.session.run(WATCH_WORK, 'moved');
    await run.session.run('document.querySelector(".pm-action-layout").click(); return 0;');
    const worstRoundTrip = await this.pollUntil(run, 'return window.benchWatch.done !== null');
    await this.pollUntil(run, 'return window.benchWatch.settled !== null || window.benchWatch.done === -1');
    const w = await run.session.run<Watch | null>('return window.benchWatch ?? null');
    if (w === null) throw new Error('the page was reloaded during Layout (its web process ended)');
    if (w.done === -1) throw new Error('no node moved after Layout');
    return { ms: w.done! - w.start, stall: w.stallToMove ?? w.stall, settledStall: w.stall, worstRoundTrip };
  }

  private async rawLayout(run: Launched, request: object): Promise<{ ms: number; stall: number }> {
    return run.session.runAsync(
      `const done = arguments[arguments.length - 1];
       let last = performance.now(), stall = 0, on = true;
       const tick = () => { const t = performance.now(); stall = Math.max(stall, t - last - 10); last = t; if (on) setTimeout(tick, 10); };
       setTimeout(tick, 10);
       window.benchBaseline.layout(arguments[0]).then((ms) => setTimeout(() => { on = false; done({ ms, stall }); }, 20),
         (e) => done({ ms: NaN, stall: NaN, error: String(e) }));`,
      request,
    );
  }

  async layoutBenchmark(counts: readonly number[]): Promise<void> {
    this.requireProgram();
    this.bareBinary();
    for (const count of counts) {
      this.options.log(`layout ${count} (real program)`);
      // One bare host gives the request (sizes as drawn) and runs raw elkjs on it.
      const bare = await this.launch(true);
      try {
        await this.open(bare, count);
        const request = await this.layoutRequest(bare, count);
        const result = await alternateMany(
          count >= 3000 ? Math.min(this.options.pairs, 3) : this.options.pairs,
          async () => {
            // A fresh editor each time, so the layout always has positions to change.
            const run = await this.launch(false);
            try {
              await this.open(run, count);
              await sleep(300);
              // A user's first layout comes 2 s after start-up at the soonest: the goal the engine's warm-up is for.
              await sleep(
                await run.session.run<number>(
                  'return Math.max(0, 2000 - (performance.now() - performance.getEntriesByName("plotmarch:ready")[0].startTime));',
                ),
              );
              const r = await this.editorLayout(run);
              return { ms: r.ms, stall: r.stall, settledStall: r.settledStall };
            } finally {
              await this.stop(run);
            }
          },
          // Raw elkjs has nothing after its answer: its stall to the end is the same.
          async () => {
            const r = await this.rawLayout(bare, request);
            return { ...r, settledStall: r.stall };
          },
          count === counts[0],
        );
        this.options.emit(figureOf(`layout-${count}`, 'ms', result.ms));
        this.options.emit(figureOf(`layout-${count}-longest-stall`, 'ms', result.stall));
        this.options.emit(figureOf(`layout-${count}-longest-stall-until-settled`, 'ms', result.settledStall));
      } finally {
        await this.stop(bare);
      }
    }
  }

  /**
   * One document of `count` nodes opened, laid out, saved and exported as PNG in the editor; opened, laid out
   * by raw elkjs and saved (JSON.stringify and save_flowchart) in the bare page. Gives the worst round trip
   * of a no-op script during each, the traces of Open and Layout, and the memory an export adds.
   */
  async responsiveBenchmark(count: number): Promise<void> {
    this.requireProgram();
    this.bareBinary();
    const openRuns: Phase[][] = [];
    const layoutRuns: Phase[][] = [];
    const bareOpenRuns: Phase[][] = [];
    const ops: Record<string, number[]> = { open: [], layout: [], save: [], export: [] };
    const exportDir = join(this.work, 'exports');
    mkdirSync(exportDir, { recursive: true });

    const editorSide = async () => {
      const run = await this.launch(false);
      try {
        const opened = await this.open(run, count);
        openRuns.push(opened.phases);
        await sleep(500);
        const layout = await this.editorLayout(run);
        layoutRuns.push([
          { name: 'positions applied (end of layout-N)', ms: layout.ms },
          { name: 'longest stall of the page (duration)', ms: layout.stall },
        ]);
        await sleep(1500); // the fit that follows
        // Save to the opened file.
        await run.session.run(WATCH_WORK, 'save_flowchart');
        await run.session.run('document.querySelector(".pm-action-save").click(); return 0;');
        const save = await this.pollUntil(run, 'return window.benchWatch.done !== null');
        await sleep(500);
        // SVG export: a PNG of 5,000 nodes laid out top to bottom is past the page's largest bitmap.
        await run.session.run(
          'window.benchProbe.dialogAnswers.save_image_dialog = arguments[0]; return 0;',
          join(exportDir, `picture-${Date.now()}.svg`),
        );
        await run.session.run(WATCH_WORK, 'save_text_file');
        await run.session.run('document.querySelector(".pm-action-svg").click(); return 0;');
        const exported = await this.pollUntil(run, 'return window.benchWatch.done !== null');
        const r = { open: opened.worstRoundTrip, layout: layout.worstRoundTrip, save, export: exported };
        for (const key of Object.keys(r) as (keyof typeof r)[]) ops[key].push(r[key]);
        return { worst: Math.max(...Object.values(r)) };
      } finally {
        await this.stop(run);
      }
    };
    const bareSide = async () => {
      const run = await this.launch(true);
      try {
        const opened = await this.open(run, count);
        bareOpenRuns.push(opened.phases);
        const request = await this.layoutRequest(run, count);
        // Raw elkjs on the page's thread, while a no-op script waits.
        await run.session.run(
          `window.benchWatch = { done: null };
           window.benchBaseline.layout(arguments[0]).then((ms) => { window.benchWatch.done = ms; }, () => { window.benchWatch.done = -1; });
           return 0;`,
          request,
        );
        const layout = await this.pollUntil(run, 'return window.benchWatch.done !== null');
        const layoutMs = await run.session.run<number>('return window.benchWatch.done');
        layoutRuns.push([{ name: 'raw elkjs on the same graph, bare page (duration)', ms: layoutMs }]);
        await run.session.run(
          `window.benchWatch = { done: null };
           const text = JSON.stringify(JSON.parse(arguments[1]), null, 2);
           window.plotmarchHost.invoke('save_flowchart', { path: arguments[0], data: text }).then(() => { window.benchWatch.done = 1; });
           return 0;`,
          join(this.work, 'bare-save.pmarch'),
          this.file(count).text,
        );
        const save = await this.pollUntil(run, 'return window.benchWatch.done !== null');
        return { worst: Math.max(opened.worstRoundTrip, layout, save) };
      } finally {
        await this.stop(run);
      }
    };
    this.options.log(`responsive ${count} (real program: open, layout, save, export SVG)`);
    // Long runs: no warm-up pair (the side that goes first still swaps every pair).
    const result = await alternateMany(Math.min(this.options.pairs, 3), editorSide, bareSide, false);
    const counted = <T>(list: T[]) => list.slice(list.length - result.worst.subject.length);
    const perOp = Object.fromEntries(Object.entries(ops).map(([k, v]) => [k, quantile(counted(v), 0.5)]));
    this.options.emit(figureOf(`responsive-${count}`, 'ms', result.worst, perOp));
    this.options.report(
      `trace-open-${count}`,
      'ms from the Open button (bare page: from its own read call), median of the runs:\n' +
        phaseTable([
          { title: 'plotmarch', runs: counted(openRuns) },
          { title: 'bare @xyflow/react', runs: counted(bareOpenRuns) },
        ]),
    );
    this.options.report(
      `trace-layout-${count}`,
      'ms from the Layout button, median of the runs:\n' + phaseTable([{ title: 'ms', runs: counted(layoutRuns) }]),
    );
  }

  /**
   * The memory a PNG export adds: peak summed resident memory of the program's processes during the export
   * minus what was resident just before, against the size of the export's own bitmap (width × height × 4).
   */
  async exportMemoryBenchmark(count: number): Promise<void> {
    this.requireProgram();
    const exportDir = join(this.work, 'exports');
    mkdirSync(exportDir, { recursive: true });
    const kept: PairResult = { subject: [], baseline: [], ratios: [] };
    this.options.log(`export PNG ${count} (real program: memory added)`);
    for (let i = 0; i < Math.min(this.options.pairs, 3); i++) {
      const run = await this.launch(false);
      try {
        await this.open(run, count);
        await run.session.run(
          'window.benchProbe.dialogAnswers.save_image_dialog = arguments[0]; return 0;',
          join(exportDir, `picture-${Date.now()}.png`),
        );
        await sleep(1000);
        const before = treeRssKiB(run.pid);
        const sampler = new PeakMemory(() => run.pid);
        sampler.start();
        await run.session.run(WATCH_WORK, 'save_binary_file');
        await run.session.run('document.querySelector(".pm-action-png").click(); return 0;');
        try {
          await this.pollUntil(run, 'return window.benchWatch.done !== null');
        } finally {
          sampler.stop();
        }
        const picture = await run.session.run<{ width: number; height: number } | undefined>(
          'return window.benchProbe.binarySaves.pop()',
        );
        if (!picture) throw new Error('the PNG was not written');
        const added = MiB(Math.max(0, sampler.peakKiB - before));
        const bitmap = (picture.width * picture.height * 4) / 1024 / 1024;
        kept.subject.push(added);
        kept.baseline.push(bitmap);
        kept.ratios.push(added / bitmap);
      } finally {
        await this.stop(run);
      }
    }
    this.options.emit(figureOf(`export-png-${count}-added-memory`, 'MiB', kept));
  }

  /**
   * Save of an opened document: Save button to the answer of `save_flowchart` (document text built, written
   * by the host on its worker thread with fsync, answered). Baseline: the same work natively in this Node
   * process, JSON.stringify of the parsed document, then write, fsync and rename of a file beside it.
   */
  async saveBenchmark(count: number): Promise<void> {
    this.requireProgram();
    const { text } = this.file(count);
    const doc: unknown = JSON.parse(text);
    const plain = join(this.work, `plain-${count}.pmarch`);
    const baselineSave = () => Promise.resolve(nativeSave(doc, plain));
    const run = await this.launch(false);
    try {
      const { path } = await this.open(run, count);
      this.options.log(`save ${count} (real program)`);
      // Save button to the answer of save_flowchart, as the page's watch saw them.
      const timedSave = async () => {
        await run.session.run(WATCH_WORK, 'save_flowchart');
        await run.session.run('document.querySelector(".pm-action-save").click(); return 0;');
        await this.pollUntil(run, 'return window.benchWatch.done !== null');
        const w = await run.session.run<Watch>('return window.benchWatch');
        await sleep(300);
        return w.done! - w.start;
      };
      const result = await alternate(this.options.pairs, timedSave, baselineSave);
      const saved = readFileSync(path, 'utf8');
      if (!saved.startsWith('{\n  "nodes": [')) throw new Error('the saved file is not a document');
      this.options.emit(figureOf(`save-${count}`, 'ms', result));
      // The first save after an Open, which has no texts of earlier saves to join: the document opened anew
      // each time and saved after a user's short pause (the page writes record texts in its idle moments).
      this.options.log(`save ${count} first after Open (real program)`);
      const first = await alternate(
        this.options.pairs,
        async () => {
          // A new document first: the watch of an Open waits for nodes it has not seen, and the ids are the same.
          await run.session.run('document.querySelector(".pm-action-new").click(); return 0;');
          await this.pollUntil(run, 'return document.querySelectorAll(".react-flow__node").length === 0');
          await this.open(run, count);
          await sleep(FIRST_SAVE_PAUSE_MS);
          return timedSave();
        },
        baselineSave,
      );
      this.options.emit(figureOf(`save-${count}-first-after-open`, 'ms', first));
    } finally {
      await this.stop(run);
    }
  }

  /**
   * A document of `count` nodes (20,000) in one start of each program: open, a pan and a drag of the real
   * pointer (frame intervals), Save (beside the native write of saveBenchmark), then the editor's Layout,
   * which either moves the nodes or says it failed (reported as such, no baseline: raw elkjs on the page's
   * thread gives no answer at this size either). One pair, no warm-up: each side takes minutes.
   * With PLOTMARCH_BENCH_SHOTS=dir, screenshots of the editor opened and laid out go there.
   */
  async hugeBenchmark(count: number): Promise<void> {
    this.requireProgram();
    this.bareBinary();
    const shots = process.env.PLOTMARCH_BENCH_SHOTS;
    const shoot = async (run: Launched, name: string) => {
      if (!shots) return;
      mkdirSync(shots, { recursive: true });
      writeFileSync(join(shots, `${name}.png`), await screenshot(run.session));
    };
    const layouts: string[] = [];
    const bareFailures: string[] = [];
    const side = async (bare: boolean) => {
      const run = await this.launch(bare);
      try {
        this.options.log(`huge ${count}: open (${bare ? 'bare page' : 'editor'})`);
        const opened = await this.open(run, count);
        await sleep(1000);
        if (!bare) await shoot(run, `open-${count}`);
        this.options.log(`huge ${count}: opened in ${Math.round(opened.ms)} ms; pan and drag`);
        // The bare page may not get through a pan of this many nodes (WebKit ends a web process that stalls
        // too long): its frames are then unknown, and the rest of the figures still come.
        const frames = async (what: 'node' | 'pane') => {
          try {
            return await dragFrames(run, what);
          } catch (error) {
            if (!bare) throw error;
            bareFailures.push(`${what}: ${(error as Error).message.split('\n')[0]}`);
            return { median: NaN, p95: NaN };
          }
        };
        const pan = await frames('pane');
        await sleep(500);
        const drag = bareFailures.length > 0 ? { median: NaN, p95: NaN } : await frames('node');
        await sleep(500);
        this.options.log(`huge ${count}: frames pan ${JSON.stringify(pan)} drag ${JSON.stringify(drag)}`);
        let save: number;
        if (bare) save = nativeSave(JSON.parse(this.file(count).text), join(this.work, `plain-${count}.pmarch`));
        else {
          this.options.log(`huge ${count}: save`);
          await run.session.run(WATCH_WORK, 'save_flowchart');
          await run.session.run('document.querySelector(".pm-action-save").click(); return 0;');
          await this.pollUntil(run, 'return window.benchWatch.done !== null');
          const w = await run.session.run<Watch>('return window.benchWatch');
          save = w.done! - w.start;
          this.options.log(`huge ${count}: saved in ${Math.round(save)} ms`);
          const saved = JSON.parse(readFileSync(opened.path, 'utf8')) as { nodes: unknown[]; edges: unknown[] };
          if (saved.nodes.length !== count) throw new Error(`the saved file has ${saved.nodes.length} nodes`);
          this.options.log(`huge ${count}: layout`);
          const layout = await hugeLayout(run);
          layouts.push(`one connected part: ${layout.text}`);
          this.options.log(`huge ${count}: ${layouts.at(-1)!}`);
          await sleep(3000);
          await shoot(run, `layout-${count}`);
          // The same number of nodes in 20 separate charts, each laid out apart.
          await run.session.run(WATCH_WORK, 'save_flowchart');
          await run.session.run('document.querySelector(".pm-action-save").click(); return 0;');
          await this.pollUntil(run, 'return window.benchWatch.done !== null');
          this.options.log(`huge ${count}: layout of 20 parts`);
          await this.openParts(run, count, 20);
          const parts = await hugeLayout(run);
          layouts.push(`20 connected parts: ${parts.text}`);
          this.options.log(`huge ${count}: ${layouts.at(-1)!}`);
          await sleep(5000);
          await shoot(run, `layout-${count}-in-parts`);
        }
        return {
          open: opened.ms,
          panMedian: pan.median,
          panP95: pan.p95,
          dragMedian: drag.median,
          dragP95: drag.p95,
          save,
        };
      } finally {
        await this.stop(run);
      }
    };
    const result = await alternateMany(
      1,
      () => side(false),
      () => side(true),
      false,
    );
    this.options.emit(figureOf(`open-${count}`, 'ms', result.open));
    const frameFigure = (name: string, r: PairResult) =>
      r.baseline.some(Number.isNaN)
        ? skipped(
            name,
            `bare page failed (${bareFailures.join('; ')}); plotmarch ${r.subject.map(Math.round).join(', ')} ms`,
          )
        : figureOf(name, 'ms', r);
    this.options.emit(frameFigure(`pan-${count}-frame-median`, result.panMedian));
    this.options.emit(frameFigure(`pan-${count}-frame-p95`, result.panP95));
    this.options.emit(frameFigure(`drag-${count}-frame-median`, result.dragMedian));
    this.options.emit(frameFigure(`drag-${count}-frame-p95`, result.dragP95));
    this.options.emit(figureOf(`save-${count}`, 'ms', result.save));
    this.options.report(`layout-${count}`, layouts.join('\n'));
  }

  /** Opens `count` nodes made of `parts` generated charts side by side (ids apart); resolves once all are drawn. */
  private async openParts(run: Launched, count: number, parts: number): Promise<void> {
    const doc = { nodes: [] as GeneratedDocument['nodes'], edges: [] as GeneratedDocument['edges'] };
    for (let k = 0; k < parts; k++) {
      const part = generateDocument(Math.round(count / parts), k + 1);
      const name = (id: string) => `p${k}-${id}`;
      for (const n of part.nodes)
        doc.nodes.push({ ...n, id: name(n.id), position: { ...n.position, x: n.position.x + k * 6000 } });
      for (const e of part.edges)
        doc.edges.push({ ...e, id: name(e.id), source: name(e.source), target: name(e.target) });
    }
    const path = join(this.work, `parts-${count}.pmarch`);
    writeFileSync(path, documentText(doc));
    await run.session.run(
      'window.benchProbe.dialogAnswers.open_file_dialog = arguments[0]; document.querySelector(".pm-action-open").click(); return 0;',
      path,
    );
    await this.pollUntil(
      run,
      'return [...document.querySelectorAll(".react-flow__node")].some((n) => n.dataset.id.startsWith("p0-"))',
    );
    await sleep(3000);
  }

  private requireProgram() {
    try {
      readFileSync(this.editorBinary);
    } catch {
      throw new Error('build/plotmarch is missing; run `make build` first');
    }
  }
}

/** The first host event of that name and detail at or after `afterEpoch`, in epoch ms. */
function firstAfter(
  events: ReturnType<HostSession['trace']>,
  event: string,
  detail: string,
  afterEpoch: number,
  toEpoch: (ms: number) => number,
): number | undefined {
  const later = events.map((e) => ({ ...e, ms: toEpoch(e.ms) })).filter((e) => e.ms >= afterEpoch - 5);
  return firstAt(later, event, detail);
}

async function waitFor(session: HostSession, script: string, timeoutMs: number): Promise<void> {
  await waitUntil(async () => ((await session.run<boolean>(script)) ? true : undefined), script, {
    timeout: timeoutMs,
  });
}

const xdotool = (...args: string[]) => execFileSync('xdotool', args, { stdio: ['ignore', 'ignore', 'ignore'] });

/**
 * Drags the node nearest the middle of the canvas once round a circle of 150 px in 60 moves of the real
 * pointer (xdotool), one per frame; gives the median and 95th percentile of the intervals between frames.
 * With `pane`, the same from a free spot of the canvas near the middle: a pan of the view.
 */
async function dragFrames(run: Launched, what: 'node' | 'pane' = 'node'): Promise<{ median: number; p95: number }> {
  const RADIUS = 150;
  const STEPS = 60;
  const [windowId] = mainWindowsOf(run.pid);
  if (!windowId) throw new Error('the program has no visible window');
  const geometry = execFileSync('xdotool', ['getwindowgeometry', '--shell', windowId], { encoding: 'utf8' });
  const wx = Number(/X=(-?\d+)/.exec(geometry)![1]);
  const wy = Number(/Y=(-?\d+)/.exec(geometry)![1]);
  const start = await run.session.run<{ x: number; y: number; id: string; transform: string }>(
    what === 'pane'
      ? PANE_SPOT
      : `const radius = arguments[0];
     const canvas = document.querySelector('.react-flow').getBoundingClientRect();
     const aimX = canvas.left + canvas.width / 2 - radius;
     const aimY = canvas.top + canvas.height / 2;
     let best = null;
     for (const el of document.querySelectorAll('.react-flow__node')) {
       const r = el.getBoundingClientRect();
       const x = r.left + r.width / 2;
       const y = r.top + r.height / 2;
       const d = Math.hypot(x - aimX, y - aimY);
       if (!best || d < best.d) best = { x, y, d, id: el.dataset.id, transform: el.style.transform };
     }
     if (!best) throw new Error('no node to drag');
     return best;`,
    RADIUS,
  );
  const move = (x: number, y: number) => xdotool('mousemove', String(Math.round(wx + x)), String(Math.round(wy + y)));
  const frame = () => run.session.runAsync('requestAnimationFrame(() => arguments[arguments.length - 1](0));');
  move(start.x, start.y);
  await frame();
  await run.session.run('window.benchStopFrames = window.benchProbe.recordFrames(); return 0;');
  if (process.env.PLOTMARCH_BENCH_EVENTS) await run.session.run(EVENT_TIMES);
  xdotool('mousedown', '1');
  try {
    for (let i = 1; i <= STEPS; i++) {
      const a = Math.PI - (2 * Math.PI * i) / STEPS;
      move(start.x + RADIUS + RADIUS * Math.cos(a), start.y - RADIUS * Math.sin(a));
      await frame();
      if (i === STEPS / 2) {
        // Halfway round, the node must have followed: a press that started a connection or a pan instead
        // would time the wrong gesture.
        const moved = await run.session.run<boolean>(
          what === 'pane'
            ? `return document.querySelector('.react-flow__viewport').style.transform !== arguments[1];`
            : `return document.querySelector('.react-flow__node[data-id="' + arguments[0] + '"]')?.style.transform !== arguments[1];`,
          start.id,
          start.transform,
        );
        if (!moved) throw new Error(`the dragged ${what} did not move`);
      }
    }
  } finally {
    xdotool('mouseup', '1');
  }
  const stamps = await run.session.run<number[]>('return window.benchStopFrames();');
  if (process.env.PLOTMARCH_BENCH_EVENTS) {
    const times = await run.session.run<[string, number, number][]>('return window.benchEventTimes;');
    const t0 = stamps[0]!;
    const shown = times
      .filter(([, at]) => at - t0 < 1500)
      .map(([what, at, ms]) => `${what}@${Math.round(at - t0)}:${ms}`);
    process.stderr.write(
      `[bench] ${run.bare ? 'bare' : 'editor'} ${what} events (ms from the first frame: ms): ${shown.join(' ')}\n`,
    );
  }
  const deltas = stamps.slice(1).map((t, i) => t - stamps[i]);
  // Which frames set the figure: each interval in order, from the press on.
  if (process.env.PLOTMARCH_BENCH_FRAMES) {
    process.stderr.write(
      `[bench] ${run.bare ? 'bare' : 'editor'} ${what} frames: ${deltas.map(Math.round).join(' ')}\n`,
    );
  }
  return { median: quantile(deltas, 0.5), p95: quantile(deltas, 0.95) };
}

/**
 * With PLOTMARCH_BENCH_EVENTS: the main-thread time of each mouse event of a drag, from its dispatch to a
 * task posted at its start (the canvas library stops its drag events, so no later listener sees their
 * end), and of each animation-frame and timer callback over 2 ms.
 */
const EVENT_TIMES = String.raw`
const times = [];
window.benchEventTimes = times;
const took = (what, start) => times.push([what, Math.round(start), Math.round((performance.now() - start) * 10) / 10]);
for (const type of ['mousedown', 'mousemove', 'mouseup']) {
  window.addEventListener(type, () => {
    const start = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => took(type, start);
    channel.port2.postMessage(0);
  }, true);
}
const timed = (what, fn) => (...args) => {
  const start = performance.now();
  fn(...args);
  if (performance.now() - start > 2) took(what, start);
};
const frame = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = (fn) => frame(timed('frame', fn));
const timer = window.setTimeout.bind(window);
window.setTimeout = (fn, ...rest) => timer(typeof fn === 'function' ? timed('timer', fn) : fn, ...rest);
return 0;`;

/** A free spot of the canvas (the pane itself under it) near where a drag round the circle starts. */
const PANE_SPOT = String.raw`
const radius = arguments[0];
const canvas = document.querySelector('.react-flow').getBoundingClientRect();
const aimX = canvas.left + canvas.width / 2 - radius;
const aimY = canvas.top + canvas.height / 2;
let best = null;
for (let dy = -200; dy <= 200; dy += 4)
  for (let dx = -200; dx <= 200; dx += 4) {
    const x = aimX + dx, y = aimY + dy;
    const el = document.elementFromPoint(x, y);
    if (!el || !el.classList.contains('react-flow__pane')) continue;
    const d = Math.hypot(dx, dy);
    if (!best || d < best.d) best = { x, y, d, id: '', transform: document.querySelector('.react-flow__viewport').style.transform };
  }
if (!best) throw new Error('no free spot of the canvas to pan from');
return best;`;

/** The native save of saveBenchmark's baseline: JSON.stringify, write, fsync and rename; its ms. */
function nativeSave(doc: unknown, path: string): number {
  const start = performance.now();
  const bytes = JSON.stringify(doc, null, 2);
  const temp = `${path}.tmp`;
  const fd = openSync(temp, 'w');
  try {
    writeSync(fd, bytes);
    fsyncSync(fd);
  } finally {
    closeSync(fd);
  }
  renameSync(temp, path);
  return performance.now() - start;
}

/**
 * The editor's Layout on a large document: ms from the button to the first node moved, or to the failure
 * told in the status line (with its text), whichever comes first.
 */
async function hugeLayout(run: Launched): Promise<{ text: string }> {
  await run.session.run(
    `const w = { start: performance.now(), done: null, text: null };
     window.benchWatch = w;
     window.benchProbe.watchMoves(1200000).then((at) => { if (w.done === null) { w.done = at; w.text = 'moved'; } }, () => undefined);
     const poll = () => {
       if (w.done !== null) return;
       const status = document.querySelector('.pm-status');
       const text = status ? status.textContent.trim() : '';
       // Other status texts (the recovery copy saved) come and go meanwhile.
       if (text === 'Layout failed' || text === '自动布局失败') { w.done = performance.now(); w.text = 'told: ' + text; }
       else setTimeout(poll, 50);
     };
     poll();
     document.querySelector('.pm-action-layout').click();
     return 0;`,
  );
  const end = Date.now() + 1_200_000;
  for (;;) {
    const w = await run.session.run<{ start: number; done: number | null; text: string | null }>(
      'return window.benchWatch',
    );
    if (w.done !== null && w.text !== 'moved') return { text: `${w.text} after ${Math.round(w.done - w.start)} ms` };
    if (w.done !== null) {
      // Then every slice applied and the view fitted to the new places (the fit moves the view).
      const view = 'return document.querySelector(".react-flow__viewport").style.transform';
      const before = await run.session.run<string>(view);
      await waitUntil(async () => ((await run.session.run<string>(view)) !== before ? true : undefined), 'the fit', {
        timeout: 600_000,
        interval: 200,
      });
      const fitted = await run.session.run<number>('return performance.now()');
      return {
        text: `moved after ${Math.round(w.done - w.start)} ms, fitted after ${Math.round(fitted - w.start)} ms`,
      };
    }
    if (Date.now() > end) return { text: 'neither moved nor told within 20 minutes' };
    await sleep(500);
  }
}

/** The page as drawn: the tests' screenshot, which nudges a page at rest to paint. */
function screenshot(session: HostSession): Promise<Buffer> {
  return AppSession.prototype.screenshot.call(session as unknown as AppSession);
}
