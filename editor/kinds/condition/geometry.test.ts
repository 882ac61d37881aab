import { describe, expect, it } from 'vitest';
import { conditionShape, diamondPoints, diamondRingPoints, DIAMOND_STROKE, RING_GAP, RING_WIDTH } from './geometry';
import { FIXED_WIDTH } from '../../drawing/testText';

/** Distance from a point to the line through p and q. */
function distance([x, y]: [number, number], [px, py]: [number, number], [qx, qy]: [number, number]): number {
  return Math.abs((qy - py) * x - (qx - px) * y + qx * py - qy * px) / Math.hypot(qx - px, qy - py);
}

describe('the diamond', () => {
  it('keeps the drawn outline of the 140 × 80 box', () => {
    expect(diamondPoints(140, 80)).toEqual([
      [70, 2],
      [138, 40],
      [70, 78],
      [2, 40],
    ]);
  });

  it.each([
    [140, 80],
    [210, 120],
  ])('puts the ring of a %s × %s diamond parallel to every side, its inner edge 3 px outside the outline', (w, h) => {
    const outline = diamondPoints(w, h);
    const ring = diamondRingPoints(w, h);
    for (let i = 0; i < 4; i++) {
      const [p, q] = [ring[i]!, ring[(i + 1) % 4]!];
      const [op, oq] = [outline[i]!, outline[(i + 1) % 4]!];
      // Both ring corners lie at the same distance from the outline side: parallel.
      const d1 = distance(p, op, oq);
      const d2 = distance(q, op, oq);
      expect(d1).toBeCloseTo(d2, 9);
      expect(d1 - RING_WIDTH / 2 - DIAMOND_STROKE / 2).toBeCloseTo(RING_GAP, 9);
    }
  });
});

describe('the condition shape for its text', () => {
  // 6 px a character at 12 px.
  const env = { measure: FIXED_WIDTH, letterSpacing: 0 };

  /** Whether every corner of the text block lies inside the diamond's outline. */
  const inside = (shape: { width: number; height: number; lines: string[] }) => {
    const w = Math.max(...shape.lines.map((l) => [...l].length * 6));
    const h = shape.lines.length * 14.4;
    return w / 2 / (shape.width / 2 - 2) + h / 2 / (shape.height / 2 - 2) <= 1;
  };

  it.each([
    ['a short label', 'In stock?', 140, 80, 1],
    ['two lines', 'value larger than ten', 140, 80, 2],
  ])('keeps the 140 × 80 diamond for %s', (_name, label, width, height, lines) => {
    const shape = conditionShape(label, env);
    expect([shape.width, shape.height, shape.lines.length]).toEqual([width, height, lines]);
    expect(inside(shape)).toBe(true);
  });

  it.each([
    ['a long sentence', 'Is the customer account older than thirty days and in good standing with no open invoices?'],
    ['one long word', 'Supercalifragilisticexpialidocious'],
    ['Chinese text', '客户账户是否已经开通超过三十天并且没有任何未付的发票以及其他问题'],
  ])('grows in its proportions until %s fits inside', (_name, label) => {
    const shape = conditionShape(label, env);
    expect(shape.width).toBeGreaterThan(140);
    expect(shape.width * 4).toBe(shape.height * 7);
    expect(inside(shape)).toBe(true);
    expect(shape.lines.join('').replace(/ /g, '')).toBe(label.replace(/ /g, ''));
    // Not needlessly large: no more than half again the area the text itself would need.
    expect(shape.width).toBeLessThan(2 * 140 * Math.sqrt((1.5 * (label.length * 6 * 14.4)) / (70 * 34.3)));
  });
});
