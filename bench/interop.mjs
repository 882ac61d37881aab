#!/usr/bin/env node
// `node bench/interop.mjs [folder]`: the Mermaid round trip over every .mmd/.mermaid file of a folder
// (default: the shared mermaid-corpus folder beside the repository). Exits 1 when a round trip changes a graph.
import { fileURLToPath, pathToFileURL } from 'node:url';
import { resolve } from 'node:path';
import { existsSync } from 'node:fs';

const root = resolve(fileURLToPath(new URL('..', import.meta.url)));
// The corpus sits beside the repository; a worktree is one folder deeper.
const corpus = ['../shared/mermaid-corpus', '../../shared/mermaid-corpus'].map((p) => resolve(root, p));
const folder = resolve(process.argv[2] ?? corpus.find((p) => existsSync(p)) ?? corpus[0]);
const { build } = await import('vite');
const outDir = resolve(root, 'build/interop');
await build({
  configFile: false,
  root,
  logLevel: 'error',
  build: {
    ssr: resolve(root, 'bench/interop.ts'),
    outDir,
    emptyOutDir: true,
    target: 'node20',
    rollupOptions: { output: { entryFileNames: 'interop.mjs' } },
  },
});
const { runFolder } = await import(pathToFileURL(resolve(outDir, 'interop.mjs')).href);
const results = runFolder(folder, (line) => console.log(line));
process.exitCode = results.some((r) => r.faults.length > 0) ? 1 : 0;
