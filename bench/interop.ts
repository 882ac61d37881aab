// The Mermaid round trip over a folder of flowcharts: for each file, whether it imports with no loss, with
// parts kept but not shown, approximated, or is refused (line and column); and whether import → export →
// import keeps the graph as Mermaid draws it, the lists, and the exported text.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { MermaidSyntaxError, readMermaid, writeMermaid } from '../editor/interchange/mermaid';
import { graphShape } from '../editor/interchange/mermaid/graphShape';

export interface FileResult {
  file: string;
  outcome: 'no loss' | 'kept' | 'approximated' | 'refused';
  detail: string;
  /** What the round trip changed; empty when nothing. */
  faults: string[];
}

export function checkText(file: string, text: string): FileResult {
  let first;
  try {
    first = readMermaid(text);
  } catch (e) {
    if (e instanceof MermaidSyntaxError) return { file, outcome: 'refused', detail: e.message, faults: [] };
    return { file, outcome: 'refused', detail: `crash: ${String(e)}`, faults: [`crash: ${String(e)}`] };
  }
  const faults: string[] = [];
  const kept = Object.entries(first.report.kept).map(([k, n]) => `${k}×${n}`);
  const approx = Object.entries(first.report.approximated).map(([k, n]) => `${k}×${n}`);
  try {
    const out = writeMermaid(first.nodes, first.edges);
    const before = graphShape(text);
    const after = graphShape(out);
    for (const part of ['nodes', 'edges', 'subgraphs'] as const) {
      if (!isDeepStrictEqual(before[part], after[part])) {
        const lost = before[part].filter((x) => !after[part].includes(x));
        const added = after[part].filter((x) => !before[part].includes(x));
        faults.push(`${part} changed: -${lost.slice(0, 3).join(' ')} +${added.slice(0, 3).join(' ')}`);
      }
    }
    const second = readMermaid(out);
    if (!isDeepStrictEqual(second.nodes, first.nodes) || !isDeepStrictEqual(second.edges, first.edges))
      faults.push('import → export → import changed the lists');
    if (writeMermaid(second.nodes, second.edges) !== out) faults.push('export → import → export changed the text');
  } catch (e) {
    faults.push(`round trip failed: ${e instanceof Error ? e.message : String(e)}`);
  }
  const outcome = approx.length > 0 ? 'approximated' : kept.length > 0 ? 'kept' : 'no loss';
  return { file, outcome, detail: [...kept, ...approx].join(', '), faults };
}

export function runFolder(folder: string, print: (line: string) => void): FileResult[] {
  const files = readdirSync(folder)
    .filter((f) => /\.(mmd|mermaid)$/i.test(f))
    .sort();
  const results = files.map((f) => checkText(f, readFileSync(join(folder, f), 'utf8')));
  for (const r of results) {
    print(`${r.file}: ${r.outcome}${r.detail ? ` (${r.detail})` : ''}`);
    for (const fault of r.faults) print(`  ROUND TRIP FAULT: ${fault}`);
  }
  const total = (o: FileResult['outcome']) => results.filter((r) => r.outcome === o).length;
  print(
    `files ${results.length}: no loss ${total('no loss')}, kept-not-shown ${total('kept')}, approximated ${total('approximated')}, ` +
      `refused ${total('refused')}, round-trip faults ${results.filter((r) => r.faults.length > 0).length}`,
  );
  return results;
}
