import { describe, expect, it } from 'vitest';
import { alternate, figureOf, formatFigure, quantile, skipped } from './stats';

describe('benchmark statistics', () => {
  it.each([
    [[5], 0.5, 5],
    [[3, 1, 2], 0.5, 2],
    [[4, 1, 3, 2], 0.5, 2.5],
    [[10, 20, 30, 40, 50], 0.95, 48],
  ])('quantile of %j at %d is %d', (values, q, expected) => {
    expect(quantile(values, q)).toBeCloseTo(expected);
  });

  it('has no quantile of nothing', () => {
    expect(quantile([], 0.5)).toBeNaN();
  });

  it('alternates which side runs first and pairs the values by run, after one uncounted warm-up pair', async () => {
    const order: string[] = [];
    let s = 0;
    let b = 0;
    const result = await alternate(
      4,
      async () => (order.push('s'), (s += 10)),
      async () => (order.push('b'), (b += 1)),
    );
    expect(order.join('')).toBe('sb' + 'sb' + 'bs' + 'sb' + 'bs');
    expect(result.subject).toEqual([20, 30, 40, 50]);
    expect(result.baseline).toEqual([2, 3, 4, 5]);
    expect(result.ratios).toEqual([10, 10, 10, 10]);
  });

  it('prints the medians and extras with the ratio last, and a skip with its reason', () => {
    const line = formatFigure(
      figureOf(
        'drag',
        'ms',
        { subject: [16.7, 16.6, 33.4], baseline: [16.7, 16.6, 16.7], ratios: [1, 1, 2] },
        { p95: 33.4 },
      ),
    );
    expect(line).toBe('drag: plotmarch 16.7 ms, baseline 16.7 ms, p95 33.4 ms, ratio 1.00');
    expect(formatFigure(skipped('save-5000', 'no Save button'))).toBe('save-5000: skipped (no Save button)');
  });
});
