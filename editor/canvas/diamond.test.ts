import { describe, expect, it } from 'vitest';
import { diamondPoints, diamondRingPoints, DIAMOND_STROKE, RING_GAP, RING_WIDTH } from './diamond';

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
