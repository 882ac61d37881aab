#!/usr/bin/env node
// Runs the benchmarks: `node bench/run.mjs [name ...] [--pairs=N]` (names: bench/main.ts, README "Benchmarks").
// Needs `make build` first. Bundles the runner (TypeScript) and builds the baseline page, then runs.
// The real-program benchmarks need an X display; without one the run restarts itself under xvfb-run.
import { spawnSync } from 'node:child_process';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { resolve } from 'node:path';

const root = resolve(fileURLToPath(new URL('..', import.meta.url)));
const args = process.argv.slice(2);
// Those that start the real program (under X) and those that need the bare @xyflow/react page built.
const HOST_BENCHMARKS = ['startup', 'open', 'drag', 'layout', 'responsive', 'save', 'export', 'huge', 'real', 'trace'];
const PAGE_BENCHMARKS = [
  'open',
  'drag',
  'layout',
  'responsive',
  'huge',
  'real',
  'trace',
  'chromium',
  'chromium-open',
  'chromium-drag',
  'chromium-layout',
  'chromium-export',
];
const named = args.filter((a) => !a.startsWith('--'));
const generating = named[0] === 'generate';
const wanted = (list) => !generating && (named.length === 0 || named.some((n) => list.includes(n)));

if (wanted(HOST_BENCHMARKS) && !process.env.DISPLAY && !process.env.PLOTMARCH_BENCH_XVFB) {
  const run = spawnSync(
    'xvfb-run',
    ['-a', '-s', '-screen 0 1600x1000x24', process.execPath, fileURLToPath(import.meta.url), ...args],
    { stdio: 'inherit', env: { ...process.env, GSETTINGS_BACKEND: 'memory', PLOTMARCH_BENCH_XVFB: '1' } },
  );
  if (run.error) console.error(`bench: cannot start xvfb-run for the real-program benchmarks: ${run.error.message}`);
  process.exit(run.status ?? 1);
}

const { build } = await import('vite');
const runnerDir = resolve(root, 'build/bench-runner');
await build({
  configFile: false,
  root,
  logLevel: 'error',
  build: {
    ssr: resolve(root, 'bench/main.ts'),
    outDir: runnerDir,
    emptyOutDir: true,
    target: 'node20',
    rollupOptions: { output: { entryFileNames: 'main.mjs' } },
  },
});
if (wanted(PAGE_BENCHMARKS)) {
  await build({ configFile: resolve(root, 'bench/page/vite.config.ts'), logLevel: 'error' });
}
const { main } = await import(pathToFileURL(resolve(runnerDir, 'main.mjs')).href);
process.exitCode = await main(args);
