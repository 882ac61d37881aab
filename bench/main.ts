// The benchmark runner (bundled and started by bench/run.mjs). Prints one `name: value` line per figure,
// the ratio last, and writes the same figures to build/bench.json.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { documentText, generateDocument } from './generate';
import { HostBench } from './host';
import { PageBench } from './pages';
import { RealBench } from './real';
import { formatFigure, skipped, type Figure } from './stats';

export const ROOT = resolve(dirname(new URL(import.meta.url).pathname), '../..');

interface Options {
  pairs: number;
  /** Pairs of the real-program benchmarks, whose runs each start the program: 3 unless --pairs says. */
  realPairs: number;
  editorDir: string;
  baselineDir: string;
  out: string;
}

type Report = (name: string, text: string) => void;
type Benchmark = (o: Options, emit: (f: Figure) => void, report: Report) => Promise<void>;

const log = (text: string) => process.stderr.write(`[bench] ${text}\n`);

async function withPages(o: Options, emit: (f: Figure) => void, run: (p: PageBench) => Promise<void>): Promise<void> {
  const pages = await PageBench.start({
    pairs: o.pairs,
    editorDir: o.editorDir,
    baselineDir: o.baselineDir,
    log,
    emit,
  });
  try {
    await run(pages);
  } finally {
    await pages.close();
  }
}

async function withHost(
  o: Options,
  emit: (f: Figure) => void,
  report: Report,
  run: (h: HostBench) => Promise<void>,
): Promise<void> {
  const host = new HostBench({ pairs: o.pairs, root: ROOT, log, emit, report });
  try {
    await run(host);
  } finally {
    host.cleanUp();
  }
}

async function withReal(
  o: Options,
  emit: (f: Figure) => void,
  report: Report,
  run: (r: RealBench) => Promise<void>,
): Promise<void> {
  const real = new RealBench({ pairs: o.realPairs, root: ROOT, log, emit, report });
  try {
    await run(real);
  } finally {
    real.cleanUp();
  }
}

// The real program first (WebKitGTK through WebDriver; the traces early), then the page alone in headless
// Chromium.
export const BENCHMARKS: Record<string, Benchmark> = {
  startup: (o, emit, report) => withHost(o, emit, report, (h) => h.startup()),
  responsive: (o, emit, report) => withReal(o, emit, report, (r) => r.responsiveBenchmark(5000)),
  open: (o, emit, report) => withReal(o, emit, report, (r) => r.openBenchmark([1000, 5000])),
  drag: (o, emit, report) => withReal(o, emit, report, (r) => r.dragBenchmark([1000, 3000])),
  layout: (o, emit, report) => withReal(o, emit, report, (r) => r.layoutBenchmark([200, 1000, 3000])),
  save: (o, emit, report) => withReal(o, emit, report, (r) => r.saveBenchmark(5000)),
  export: (o, emit, report) => withReal(o, emit, report, (r) => r.exportMemoryBenchmark(200)),
  huge: (o, emit, report) => withReal(o, emit, report, (r) => r.hugeBenchmark(20000)),
  'chromium-open': (o, emit) => withPages(o, emit, (p) => p.open([1000, 5000])),
  'chromium-drag': (o, emit) => withPages(o, emit, (p) => p.drag(1000)),
  'chromium-layout': (o, emit) => withPages(o, emit, (p) => p.layout([200, 1000, 3000])),
  'chromium-export': (o, emit) => withPages(o, emit, (p) => p.export([100, 200])),
};

/** Run only when named: one pair of `huge` takes 10 to 30 minutes. */
const ON_REQUEST = ['huge'];

/** Names that stand for several benchmarks. */
export const GROUPS: Record<string, string[]> = {
  real: ['startup', 'open', 'drag', 'layout', 'responsive', 'save', 'export'],
  chromium: ['chromium-open', 'chromium-drag', 'chromium-layout', 'chromium-export'],
  trace: ['startup', 'responsive'],
};

const USAGE = `usage: node bench/run.mjs [${[...Object.keys(BENCHMARKS), ...Object.keys(GROUPS)].join('|')} ...] [--pairs=N]
       node bench/run.mjs generate COUNT [SEED]   (writes a generated document to standard output)`;

export async function main(args: readonly string[]): Promise<number> {
  if (args[0] === 'generate') {
    const count = Number(args[1]);
    const seed = args[2] === undefined ? count : Number(args[2]);
    try {
      process.stdout.write(documentText(generateDocument(count, seed)));
      return 0;
    } catch (error) {
      process.stderr.write(`${(error as Error).message}\n${USAGE}\n`);
      return 2;
    }
  }
  const names: string[] = [];
  const options: Options = {
    pairs: 5,
    realPairs: 3,
    editorDir: process.env.PLOTMARCH_PAGE_DIR ?? resolve(ROOT, 'build/page'),
    baselineDir: resolve(ROOT, 'build/bench-page'),
    out: resolve(ROOT, 'build/bench.json'),
  };
  for (const arg of args) {
    const pairs = /^--pairs=(\d+)$/.exec(arg);
    if (pairs && Number(pairs[1]) >= 1) options.pairs = options.realPairs = Number(pairs[1]);
    else if (arg in BENCHMARKS) names.push(arg);
    else if (arg in GROUPS) names.push(...GROUPS[arg].filter((n) => !names.includes(n)));
    else {
      process.stderr.write(`unknown argument: ${arg}\n${USAGE}\n`);
      return 2;
    }
  }
  const selected = names.length > 0 ? names : Object.keys(BENCHMARKS).filter((n) => !ON_REQUEST.includes(n));
  // A late rejection from a page being torn down must not end the whole run.
  process.on('unhandledRejection', (error) => log(`ignored late error: ${(error as Error)?.message ?? String(error)}`));

  const figures: Figure[] = [];
  const reports: { name: string; text: string }[] = [];
  // Written after every figure, so a run cut short keeps what it measured.
  const save = () => {
    mkdirSync(dirname(options.out), { recursive: true });
    writeFileSync(
      options.out,
      JSON.stringify({ date: new Date().toISOString(), pairs: options.pairs, figures, reports }, null, 2) + '\n',
    );
  };
  const emit = (f: Figure) => {
    figures.push(f);
    process.stdout.write(formatFigure(f) + '\n');
    save();
  };
  const report = (name: string, text: string) => {
    reports.push({ name, text });
    process.stdout.write(`${name}:\n${text}\n`);
    save();
  };
  for (const name of selected) {
    const before = figures.length;
    try {
      await BENCHMARKS[name](options, emit, report);
    } catch (error) {
      // A benchmark whose part of the editor is missing or broken reports why and lets the rest run.
      const reason = ((error as Error).message ?? String(error)).split('\n')[0];
      log(`${name} failed: ${(error as Error).stack ?? reason}`);
      if (figures.length === before) emit(skipped(name, reason));
      else emit(skipped(`${name} (rest)`, reason));
    }
  }

  save();
  log(`figures written to ${options.out}`);
  return 0;
}
