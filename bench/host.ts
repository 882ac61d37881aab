// Benchmarks of the real program under X: start-up time and peak memory against the same host with an
// empty page compiled in, and saving a large document against a plain JSON.stringify and write.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, realpathSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppHome, AppSession } from '../e2e/host/app';
import { documentText, generateDocument } from './generate';
import { alternate, alternateMany, figureOf, type Figure } from './stats';

export interface HostBenchOptions {
  pairs: number;
  root: string;
  log(text: string): void;
  emit(figure: Figure): void;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Parent of every process, read from /proc. */
function processTable(): Map<number, number> {
  const parents = new Map<number, number>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      // The command name may hold spaces and brackets; the fields after its closing bracket do not.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
    } catch {
      // The process ended meanwhile.
    }
  }
  return parents;
}

function descendants(root: number, parents: Map<number, number>): number[] {
  const children = new Map<number, number[]>();
  for (const [pid, parent] of parents) children.set(parent, [...(children.get(parent) ?? []), pid]);
  const out: number[] = [];
  const stack = [root];
  while (stack.length > 0) {
    const pid = stack.pop()!;
    out.push(pid);
    stack.push(...(children.get(pid) ?? []));
  }
  return out;
}

function rssKiB(pid: number): number {
  try {
    const m = /^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

/** The program started (through the driver) by this process: the descendant running `binary`. */
function findProgram(binary: string): number | null {
  const target = realpathSync(binary);
  for (const pid of descendants(process.pid, processTable())) {
    try {
      if (realpathSync(`/proc/${pid}/exe`) === target) return pid;
    } catch {
      // Not ours to read, or gone.
    }
  }
  return null;
}

/** Wall-clock start of a process, in ms since the epoch (to the kernel's tick). */
function processStartEpochMs(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const startTicks = Number(fields[19]);
  const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
  // Boot time from the uptime clock (hundredths of a second), not the whole seconds of /proc/stat.
  const boot = Date.now() / 1000 - Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return (boot + startTicks / ticksPerSecond) * 1000;
}

/** Samples the summed resident memory of a process and everything it started, keeping the peak. */
class PeakMemory {
  peakKiB = 0;
  private timer: NodeJS.Timeout | null = null;
  constructor(private readonly findRoot: () => number | null) {}
  start() {
    let root: number | null = null;
    this.timer = setInterval(() => {
      root ??= this.findRoot();
      if (root === null) return;
      const total = descendants(root, processTable()).reduce((sum, pid) => sum + rssKiB(pid), 0);
      this.peakKiB = Math.max(this.peakKiB, total);
    }, 40);
  }
  stop() {
    if (this.timer) clearInterval(this.timer);
  }
}

// Finishes with the wall-clock time at which the page was ready: its `plotmarch:ready` mark when it has
// one, else the first moment the start-up drawing was seen measured and fitted (the page is polled every
// few ms from before it draws, as the driver's session is up well before that).
const READY_SCRIPT = String.raw`
const done = arguments[arguments.length - 1];
let seen = 0;
const epoch = () => performance.timeOrigin + performance.now();
const check = () => {
  const mark = performance.getEntriesByName('plotmarch:ready')[0];
  if (mark) return done({ at: performance.timeOrigin + mark.startTime, how: 'mark' });
  const nodes = document.querySelectorAll('.react-flow__node');
  const viewport = document.querySelector('.react-flow__viewport');
  const fitted =
    nodes.length >= 4 &&
    !document.querySelector('.react-flow__node[style*="visibility: hidden"]') &&
    viewport && !/translate\(0px, 0px\) scale\(1\)/.test(viewport.style.transform);
  if (fitted && !seen) seen = epoch();
  // A mark may still follow the drawing; give it a moment before settling for what was seen.
  if (seen && epoch() - seen > 1000) return done({ at: seen, how: 'seen' });
  setTimeout(check, 5);
};
check();`;

export class HostBench {
  private readonly homes: AppHome[] = [];
  constructor(private readonly options: HostBenchOptions) {}

  private get subjectBinary() {
    return join(this.options.root, 'build/plotmarch');
  }

  /** The same host sources with an empty page compiled in, built apart from the program. */
  private emptyPageBinary(): string {
    const build = join(this.options.root, 'build/bench-host');
    const binary = join(build, 'bin/plotmarch');
    this.options.log('building the host with an empty page');
    execFileSync(
      'cmake',
      [
        '-S',
        join(this.options.root, 'host'),
        '-B',
        build,
        '-DCMAKE_BUILD_TYPE=Release',
        `-DPAGE_DIR=${join(this.options.root, 'bench/empty-page')}`,
        `-DOUTPUT_DIR=${join(build, 'bin')}`,
      ],
      { stdio: ['ignore', 'ignore', 'inherit'] },
    );
    execFileSync('cmake', ['--build', build, '--target', 'plotmarch', '-j2'], {
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    return binary;
  }

  private home(): AppHome {
    const home = new AppHome();
    this.homes.push(home);
    return home;
  }

  cleanUp() {
    for (const home of this.homes.splice(0)) home.remove();
  }

  private requireProgram() {
    if (!existsSync(this.subjectBinary)) throw new Error('build/plotmarch is missing; run `make build` first');
  }

  /** One start of `binary`: ms from process start to ready, and the peak memory until a second after. */
  private async startOnce(binary: string): Promise<{ ms: number; mib: number; how: string }> {
    const home = this.home();
    const memory = new PeakMemory(() => findProgram(binary));
    memory.start();
    const session = await AppSession.start(home, binary);
    const sessionAt = Date.now();
    try {
      const pid = findProgram(binary);
      if (pid === null) throw new Error(`the started program ${binary} was not found among this run's processes`);
      const ready = await session.runAsync<{ at: number; how: string }>(READY_SCRIPT);
      const started = processStartEpochMs(pid);
      const ms = ready.at - started;
      if (process.env.BENCH_DEBUG) {
        const detail = await session.run<number[]>(
          'return [performance.timeOrigin, ...performance.getEntriesByName("plotmarch:ready").map((m) => performance.timeOrigin + m.startTime)]',
        );
        this.options.log(
          `${binary}: ${ready.how} at ${ms.toFixed(0)} ms; page origin ${(detail[0] - started).toFixed(0)} ms, marks ${detail.slice(1).map((m) => (m - started).toFixed(0))}; session ${(sessionAt - started).toFixed(0)} ms`,
        );
      }
      await sleep(1000);
      memory.stop();
      return { ms, mib: memory.peakKiB / 1024, how: ready.how };
    } finally {
      memory.stop();
      await session.stop();
    }
  }

  async startup(): Promise<void> {
    this.requireProgram();
    const empty = this.emptyPageBinary();
    const ways = new Set<string>();
    const result = await alternateMany(
      this.options.pairs,
      async () => {
        const r = await this.startOnce(this.subjectBinary);
        ways.add(r.how);
        return { ms: r.ms, mib: r.mib };
      },
      async () => {
        const r = await this.startOnce(empty);
        return { ms: r.ms, mib: r.mib };
      },
    );
    this.options.log(
      `start-up: the editor's ready time ${[...ways].map((w) => (w === 'mark' ? 'from its mark' : 'as first seen (no mark)')).join(', ')}`,
    );
    this.options.emit(figureOf('startup-time', 'ms', result.ms));
    this.options.emit(figureOf('startup-peak-rss', 'MiB', result.mib));
  }

  async save(count: number): Promise<void> {
    this.requireProgram();
    const home = this.home();
    const text = documentText(generateDocument(count, count));
    const path = join(home.dir, `diagram-${count}.pmarch`);
    const plainPath = join(home.dir, `plain-${count}.pmarch`);
    writeFileSync(path, text);
    const session = await AppSession.start(home);
    try {
      await waitFor(session, 'return document.querySelectorAll(".react-flow__node").length >= 4', 30_000);
      this.options.log(`save ${count}: opening the document through the file dialog`);
      await session.run('document.querySelector(".pm-action-open").click()');
      await answerOpenDialog(path);
      await waitFor(session, `return document.querySelectorAll(".react-flow__node").length === ${count}`, 120_000);
      await session.run('window.benchDoc = JSON.parse(arguments[0]); return 0', text);

      const result = await alternate(
        this.options.pairs,
        async () => {
          // The status line of the previous save must be gone, so the next one can be seen coming.
          await waitFor(session, 'return document.querySelector(".pm-status") === null', 10_000);
          return session.runAsync<number>(SAVE_SCRIPT);
        },
        async () => {
          const stringify = await session.run<number>(
            'const start = performance.now(); window.benchText = JSON.stringify(window.benchDoc, null, 2); return performance.now() - start;',
          );
          const start = performance.now();
          writeFileSync(plainPath, text);
          return stringify + (performance.now() - start);
        },
      );
      const saved = readFileSync(path, 'utf8');
      if (!saved.startsWith('{\n  "nodes": [')) throw new Error('the saved file is not a document');
      this.options.emit(figureOf(`save-${count}`, 'ms', result));
    } finally {
      await session.stop();
    }
  }
}

// Presses Save and finishes with the ms until the status line reports the save.
const SAVE_SCRIPT = String.raw`
const done = arguments[arguments.length - 1];
let start = 0;
const observer = new MutationObserver(() => {
  if (document.querySelector('.pm-status')) {
    observer.disconnect();
    done(performance.now() - start);
  }
});
observer.observe(document.body, { childList: true, subtree: true });
start = performance.now();
document.querySelector('.pm-action-save').click();`;

async function waitFor(session: AppSession, script: string, timeoutMs: number): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!(await session.run<boolean>(script))) {
    if (Date.now() > end) throw new Error(`timed out: ${script}`);
    await sleep(50);
  }
}

function dialogWindows(): string[] {
  const tree = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
  // The dialog is the program's other mapped top-level window; the main one carries the document title.
  return [...tree.matchAll(/(0x[0-9a-f]+) "([^"]*)": \("com\.plotmarch\.app"/g)]
    .filter((m) => !m[2].endsWith(' - Plotmarch'))
    .map((m) => m[1])
    .filter((id) => {
      try {
        return /Map State: IsViewable/.test(
          execFileSync('xwininfo', ['-id', id], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }),
        );
      } catch {
        return false; // gone meanwhile
      }
    });
}

/** Types the path into the program's open dialog and confirms until the dialog has gone. */
async function answerOpenDialog(path: string): Promise<void> {
  for (let i = 0; i < 100 && dialogWindows().length === 0; i++) await sleep(100);
  const [id] = dialogWindows();
  if (!id) throw new Error('the open dialog did not appear');
  await sleep(500);
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  // The location field, emptied first: it may hold text the chooser put there itself.
  execFileSync('xdotool', ['key', 'ctrl+l']);
  await sleep(300);
  execFileSync('xdotool', ['key', 'ctrl+a']);
  execFileSync('xdotool', ['type', '--delay', '10', path]);
  // The first Return may only take the completion the location field offers.
  for (let i = 0; i < 5 && dialogWindows().length > 0; i++) {
    await sleep(400);
    execFileSync('xdotool', ['key', 'Return']);
    await sleep(600);
  }
  if (dialogWindows().length > 0) throw new Error('the open dialog did not take the path');
}
