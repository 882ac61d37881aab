// Side-by-side measurement: subject and baseline run alternately in one run, so the noise of a shared
// machine falls on both; the figure is the median of the per-pair ratios.

export function quantile(values: readonly number[], q: number): number {
  if (values.length === 0) return Number.NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const at = (sorted.length - 1) * q;
  const lo = Math.floor(at);
  const hi = Math.ceil(at);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - lo);
}

export const median = (values: readonly number[]) => quantile(values, 0.5);

export interface PairResult {
  subject: number[];
  baseline: number[];
  /** subject / baseline of each pair. */
  ratios: number[];
}

/**
 * Runs `pairs` pairs, swapping which side goes first on every pair so that neither always runs on a
 * warmer (or more tired) machine. A warm-up pair, not counted, comes first.
 */
export async function alternate(
  pairs: number,
  subject: () => Promise<number>,
  baseline: () => Promise<number>,
  warmup = true,
): Promise<PairResult> {
  if (warmup) {
    await subject();
    await baseline();
  }
  const result: PairResult = { subject: [], baseline: [], ratios: [] };
  for (let i = 0; i < pairs; i++) {
    let s: number;
    let b: number;
    if (i % 2 === 0) {
      s = await subject();
      b = await baseline();
    } else {
      b = await baseline();
      s = await subject();
    }
    result.subject.push(s);
    result.baseline.push(b);
    result.ratios.push(s / b);
  }
  return result;
}

/** One printed figure: `name: value`, the ratio last. */
export interface Figure {
  name: string;
  unit: string;
  subject?: number;
  baseline?: number;
  ratio?: number;
  /** Extra absolute values printed before the ratio (for example p95 frame times). */
  extra?: Record<string, number>;
  pairs?: number;
  skipped?: string;
  samples?: { subject: number[]; baseline: number[] };
}

export function figureOf(name: string, unit: string, result: PairResult, extra?: Record<string, number>): Figure {
  return {
    name,
    unit,
    subject: median(result.subject),
    baseline: median(result.baseline),
    ratio: median(result.ratios),
    extra,
    pairs: result.ratios.length,
    samples: { subject: result.subject, baseline: result.baseline },
  };
}

export function skipped(name: string, reason: string): Figure {
  return { name, unit: '', skipped: reason };
}

function format(value: number, unit: string): string {
  const digits = Math.abs(value) >= 100 ? 0 : Math.abs(value) >= 10 ? 1 : 2;
  return `${value.toFixed(digits)}${unit ? ' ' + unit : ''}`;
}

export function formatFigure(f: Figure): string {
  if (f.skipped !== undefined) return `${f.name}: skipped (${f.skipped})`;
  const parts = [`plotmarch ${format(f.subject!, f.unit)}`, `baseline ${format(f.baseline!, f.unit)}`];
  for (const [key, value] of Object.entries(f.extra ?? {})) parts.push(`${key} ${format(value, f.unit)}`);
  parts.push(`ratio ${f.ratio!.toFixed(2)}`);
  return `${f.name}: ${parts.join(', ')}`;
}
