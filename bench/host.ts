// The start-up of the real program under X: time, peak memory and phases, against the same host with an
// empty page compiled in; and the process helpers the other real-program benchmarks share.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, realpathSync } from 'node:fs';
import { join } from 'node:path';
import { sleep } from '../e2e/shared/wait';
import { AppHome } from '../e2e/shared/webdriver';
import { HostSession, monotonicToEpoch } from './driver';
import { phaseTable, startupPhases, type Phase, type StartupSample } from './trace';
import { alternateMany, figureOf, type Figure } from './stats';

/** The program's host sources built with another page compiled in; returns the binary's path. */
export function buildHostWithPage(root: string, pageDir: string, buildDir: string): string {
  const build = join(root, buildDir);
  execFileSync(
    'cmake',
    [
      '-S',
      join(root, 'host'),
      '-B',
      build,
      '-DCMAKE_BUILD_TYPE=Release',
      `-DPAGE_DIR=${join(root, pageDir)}`,
      `-DOUTPUT_DIR=${join(build, 'bin')}`,
    ],
    { stdio: ['ignore', 'ignore', 'inherit'] },
  );
  execFileSync('cmake', ['--build', build, '--target', 'plotmarch', '-j2'], {
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  return join(build, 'bin/plotmarch');
}

export interface HostBenchOptions {
  pairs: number;
  root: string;
  log(text: string): void;
  emit(figure: Figure): void;
  /** A report of several lines (a trace), printed and kept with the figures. */
  report(name: string, text: string): void;
}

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
export function findProgram(binary: string): number | null {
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

/** Summed resident memory of a process and everything it started. */
export function treeRssKiB(root: number): number {
  return descendants(root, processTable()).reduce((sum, pid) => sum + rssKiB(pid), 0);
}

/** The web process a program started (WebKit names it WebKitWebProcess). */
export function webProcessOf(program: number): number | null {
  for (const pid of descendants(program, processTable())) {
    try {
      if (readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) return pid;
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

/** Wall-clock start of a process, in ms since the epoch (to the kernel's tick). */
export function processStartEpochMs(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const startTicks = Number(fields[19]);
  const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
  // Boot time from the uptime clock (hundredths of a second), not the whole seconds of /proc/stat.
  const boot = Date.now() / 1000 - Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return (boot + startTicks / ticksPerSecond) * 1000;
}

/** Samples the summed resident memory of a process and everything it started, keeping the peak. */
export class PeakMemory {
  peakKiB = 0;
  private timer: NodeJS.Timeout | null = null;
  constructor(private readonly findRoot: () => number | null) {}
  start() {
    let root: number | null = null;
    this.timer = setInterval(() => {
      root ??= this.findRoot();
      if (root === null) return;
      this.peakKiB = Math.max(this.peakKiB, treeRssKiB(root));
    }, 40);
  }
  stop() {
    if (this.timer) clearInterval(this.timer);
  }
}

// Finishes with the wall-clock time at which the page first showed its finished start-up window: the
// `plotmarch:first-picture` mark of the picture index.html shows before the bundle runs, else its
// `plotmarch:ready` mark, else the first moment the start-up drawing was seen measured and fitted (the page
// is polled every few ms from the moment its document has loaded); and the time it was ready to use (the
// ready mark). Also gives what the start-up trace needs: when the editor's own nodes were first seen,
// measured and fitted, and the page's navigation and paint entries (all in epoch ms).
const STARTUP_SCRIPT = String.raw`
const done = arguments[arguments.length - 1];
const epoch = () => performance.timeOrigin + performance.now();
const seen = {};
let first = true;
let fittedAt = 0;
const check = () => {
  const t = epoch();
  // The editor's own drawing, not the picture shown before it.
  const nodes = document.querySelectorAll('#root .react-flow__node');
  const viewport = document.querySelector('#root .react-flow__viewport');
  const state = {
    firstNode: nodes.length > 0,
    measured: nodes.length > 0 && !document.querySelector('#root .react-flow__node[style*="visibility: hidden"]'),
    fitted: nodes.length >= 4 && !!viewport && !/translate\(0px, 0px\) scale\(1\)/.test(viewport.style.transform),
  };
  for (const key of Object.keys(state)) if (state[key] && !seen[key]) seen[key] = { at: t, early: first };
  first = false;
  if (state.measured && state.fitted && !fittedAt) fittedAt = t;
  const mark = performance.getEntriesByName('plotmarch:ready')[0];
  const picture = performance.getEntriesByName('plotmarch:first-picture')[0];
  // A mark may still follow the drawing; give it a moment before settling for what was seen.
  if (mark || (fittedAt && t - fittedAt > 1000) || t - performance.timeOrigin > 120000) {
    const nav = performance.getEntriesByType('navigation')[0];
    const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
    const origin = performance.timeOrigin;
    const ready = mark ? origin + mark.startTime : fittedAt || null;
    return done({
      at: picture ? origin + picture.startTime : ready,
      interactive: ready,
      how: picture ? 'picture' : mark ? 'mark' : 'seen',
      page: {
        responseEnd: nav ? origin + nav.responseEnd : undefined,
        scriptsRun: nav && nav.domContentLoadedEventStart > 0 ? origin + nav.domContentLoadedEventStart : undefined,
        firstPaint: paint ? origin + paint.startTime : undefined,
        firstPicture: picture ? origin + picture.startTime : undefined,
        ...seen,
        ready: mark ? origin + mark.startTime : undefined,
        // Hashed chunk names differ from build to build; the table groups by what they are.
        resources: performance.getEntriesByType('resource').map((e) => ({
          name: e.name.split('/').pop().replace(/-[\w-]{8}(?=\.\w+$)/, ''),
          end: origin + e.responseEnd,
        })),
      },
    });
  }
  setTimeout(check, 4);
};
check();`;

const WAYS: Record<string, string> = {
  picture: 'from its first picture (shown before the bundle runs)',
  mark: 'from its ready mark',
  seen: 'as first seen (no mark)',
};

export class HostBench {
  private readonly homes: AppHome[] = [];
  constructor(private readonly options: HostBenchOptions) {}

  private get subjectBinary() {
    return join(this.options.root, 'build/plotmarch');
  }

  /** The same host sources with an empty page compiled in, built apart from the program. */
  private emptyPageBinary(): string {
    this.options.log('building the host with an empty page');
    return buildHostWithPage(this.options.root, 'bench/empty-page', 'build/bench-host');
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

  /**
   * One start of `binary`: ms from process start to the finished start-up window first shown and to ready
   * to use, the peak memory until a second after, its phases.
   */
  private async startOnce(
    binary: string,
  ): Promise<{ ms: number; interactiveMs: number; mib: number; how: string; phases: Phase[] }> {
    const home = this.home();
    const memory = new PeakMemory(() => findProgram(binary));
    memory.start();
    const toEpoch = monotonicToEpoch();
    const session = await HostSession.start(home, binary);
    try {
      const pid = findProgram(binary);
      if (pid === null) throw new Error(`the started program ${binary} was not found among this run's processes`);
      const ready = await session.runAsync<{
        at: number | null;
        interactive: number | null;
        how: string;
        page: StartupSample['page'];
      }>(STARTUP_SCRIPT);
      if (ready.at === null || ready.interactive === null) {
        throw new Error(`${binary} did not show its start-up drawing`);
      }
      const started = processStartEpochMs(pid);
      const web = webProcessOf(pid);
      const phases = startupPhases({
        processStart: started,
        webProcessStart: web === null ? undefined : processStartEpochMs(web),
        host: session.trace().map((e) => ({ ...e, ms: toEpoch(e.ms) })),
        page: ready.page,
      });
      await sleep(1000);
      memory.stop();
      return {
        ms: ready.at - started,
        interactiveMs: ready.interactive - started,
        mib: memory.peakKiB / 1024,
        how: ready.how,
        phases,
      };
    } finally {
      memory.stop();
      await session.stop();
    }
  }

  async startup(): Promise<void> {
    this.requireProgram();
    const empty = this.emptyPageBinary();
    const ways = new Set<string>();
    const editorRuns: Phase[][] = [];
    const emptyRuns: Phase[][] = [];
    const result = await alternateMany(
      this.options.pairs,
      async () => {
        const r = await this.startOnce(this.subjectBinary);
        ways.add(r.how);
        editorRuns.push(r.phases);
        return { ms: r.ms, interactive: r.interactiveMs, mib: r.mib };
      },
      async () => {
        const r = await this.startOnce(empty);
        emptyRuns.push(r.phases);
        // The empty page is ready to use with its first frame.
        return { ms: r.ms, interactive: r.interactiveMs, mib: r.mib };
      },
    );
    this.options.log(`start-up: the editor's first finished frame ${[...ways].map((w) => WAYS[w] ?? w).join(', ')}`);
    this.options.emit(figureOf('startup-time', 'ms', result.ms));
    this.options.emit(figureOf('startup-interactive', 'ms', result.interactive));
    this.options.emit(figureOf('startup-peak-rss', 'MiB', result.mib));
    // The warm-up pair is left out of the trace too.
    this.options.report(
      'trace-startup',
      'ms from the process start, median of the runs:\n' +
        phaseTable([
          { title: 'plotmarch', runs: editorRuns.slice(1) },
          { title: 'empty page', runs: emptyRuns.slice(1) },
        ]),
    );
  }
}
