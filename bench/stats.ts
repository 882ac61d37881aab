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

/** Median of the values that are numbers (a pair whose baseline was 0 has no ratio). */
const medianOfNumbers = (values: readonly number[]) => median(values.filter((v) => Number.isFinite(v)));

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
  const many = await alternateMany(
    pairs,
    async () => ({ value: await subject() }),
    async () => ({ value: await baseline() }),
    warmup,
  );
  return many.value;
}

/** Like `alternate`, for runs that give several values each (for example median and p95 frame time). */
export async function alternateMany<K extends string>(
  pairs: number,
  subject: () => Promise<Record<K, number>>,
  baseline: () => Promise<Record<K, number>>,
  warmup = true,
): Promise<Record<K, PairResult>> {
  if (warmup) {
    await subject();
    await baseline();
  }
  const result = {} as Record<K, PairResult>;
  for (let i = 0; i < pairs; i++) {
    let s: Record<K, number>;
    let b: Record<K, number>;
    if (i % 2 === 0) {
      s = await subject();
      b = await baseline();
    } else {
      b = await baseline();
      s = await subject();
    }
    for (const key of Object.keys(s) as K[]) {
      const r = (result[key] ??= { subject: [], baseline: [], ratios: [] });
      r.subject.push(s[key]);
      r.baseline.push(b[key]);
      r.ratios.push(s[key] / b[key]);
    }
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
    ratio: medianOfNumbers(result.ratios),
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
  parts.push(`ratio ${Number.isFinite(f.ratio) ? f.ratio!.toFixed(2) : 'n/a'}`);
  return `${f.name}: ${parts.join(', ')}`;
}
