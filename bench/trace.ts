// Traces: the host's PLOTMARCH_TRACE lines and the page's performance entries turned into phases (ms from a
// common start), and tables of the median of each phase over several runs.
import { median } from './stats';

/** One line the host printed: `plotmarch-trace <monotonic ms> <event> [detail]`. */
export interface TraceEvent {
  ms: number;
  event: string;
  detail: string;
}

export function parseTrace(text: string): TraceEvent[] {
  const events: TraceEvent[] = [];
  for (const line of text.split('\n')) {
    const m = /^plotmarch-trace (\d+(?:\.\d+)?) (\S+)(?: (.*))?$/.exec(line.trim());
    if (m) events.push({ ms: Number(m[1]), event: m[2], detail: m[3] ?? '' });
  }
  return events;
}

/** The time of the first event of that name (and detail, when given). */
export function firstAt(events: readonly TraceEvent[], event: string, detail?: string): number | undefined {
  return events.find((e) => e.event === event && (detail === undefined || e.detail === detail))?.ms;
}

/** A phase of one run: ms from the run's start; `early` when it had already happened when first looked at. */
export interface Phase {
  name: string;
  ms?: number;
  early?: boolean;
}

/** What one start of the program left: every time in ms since the epoch. */
export interface StartupSample {
  processStart: number;
  webProcessStart?: number;
  /** Host trace events, converted to epoch ms. */
  host: TraceEvent[];
  page: {
    responseEnd?: number;
    scriptsRun?: number;
    firstPaint?: number;
    /** The start-up window's picture, shown before the page's bundle runs. */
    firstPicture?: number;
    firstNode?: { at: number; early: boolean };
    measured?: { at: number; early: boolean };
    fitted?: { at: number; early: boolean };
    ready?: number;
    /** Files the page fetched (scripts, styles, fonts), with when each had arrived. */
    resources?: { name: string; end: number }[];
  };
}

/** The start-up by phase, in the order they happen in the editor. Missing ones stay without a value. */
export function startupPhases(s: StartupSample): Phase[] {
  // WebDriver hands missing values back as null.
  const since = (at: number | null | undefined) => (at === undefined || at === null ? undefined : at - s.processStart);
  const host = (event: string, detail?: string) => since(firstAt(s.host, event, detail));
  const seen = (name: string, o?: { at: number; early: boolean } | null): Phase => ({
    name,
    ms: since(o?.at),
    early: o?.early,
  });
  return [
    { name: 'host main() entered', ms: host('main') },
    { name: 'GTK initialised', ms: host('gtk-initialised') },
    { name: 'web context made', ms: host('web-context-made') },
    { name: 'window shown', ms: host('window-shown') },
    { name: 'web process started', ms: since(s.webProcessStart) },
    { name: 'page load started', ms: host('load-started') },
    { name: 'page load committed', ms: host('load-committed') },
    { name: 'page document read', ms: since(s.page.responseEnd) },
    ...(s.page.resources ?? []).map((r) => ({ name: `loaded ${r.name}`, ms: since(r.end) })),
    // The bundle is loaded by index.html's own script (after the first picture), so it is not part of this.
    { name: 'document parsed (DOMContentLoaded)', ms: since(s.page.scriptsRun) },
    { name: 'load finished (as the host hears it)', ms: host('load-finished') },
    { name: 'first paint (first-contentful-paint)', ms: since(s.page.firstPaint) },
    { name: 'first picture (plotmarch:first-picture)', ms: since(s.page.firstPicture) },
    { name: 'settings read (startup_state asked)', ms: host('command', 'startup_state') },
    seen('nodes first in the page', s.page.firstNode),
    seen('every node measured', s.page.measured),
    seen('view fitted', s.page.fitted),
    { name: 'ready (plotmarch:ready)', ms: since(s.page.ready) },
  ];
}

/**
 * One row per phase (in the order of the first column's runs), one column per side: the median over its
 * runs, `≤` when in some run the phase had already happened when the page was first looked at, `–` when no
 * run saw it.
 */
export function phaseTable(columns: readonly { title: string; runs: readonly Phase[][] }[]): string {
  const names: string[] = [];
  for (const column of columns) {
    for (const run of column.runs) for (const p of run) if (!names.includes(p.name)) names.push(p.name);
  }
  const cell = (runs: readonly Phase[][], name: string): string => {
    const found = runs.map((r) => r.find((p) => p.name === name)).filter((p) => p?.ms !== undefined) as Phase[];
    if (found.length === 0) return '–';
    const value = median(found.map((p) => p.ms!));
    return `${found.some((p) => p.early) ? '≤' : ''}${Math.round(value)} ms`;
  };
  const width = Math.max(...names.map((n) => n.length), 5);
  const colWidth = columns.map((c) => Math.max(c.title.length, 9));
  const line = (first: string, cells: string[]) =>
    `  ${first.padEnd(width)}  ${cells.map((c, i) => c.padStart(colWidth[i])).join('  ')}`.trimEnd();
  return [
    line(
      'phase',
      columns.map((c) => c.title),
    ),
    ...names.map((name) =>
      line(
        name,
        columns.map((c) => cell(c.runs, name)),
      ),
    ),
  ].join('\n');
}
