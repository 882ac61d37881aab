import { describe, expect, it } from 'vitest';
import { fitViewport, measuredBounds } from './viewport';

describe('fit view', () => {
  const sample = [
    { position: { x: 250, y: 5 }, measured: { width: 150, height: 48 } },
    { position: { x: 100, y: 150 }, measured: { width: 150, height: 48 } },
    { position: { x: 400, y: 150 }, measured: { width: 140, height: 80 } },
    { position: { x: 250, y: 300 }, measured: { width: 150, height: 48 } },
  ];

  it('bounds only measured, visible nodes', () => {
    expect(measuredBounds(sample)).toEqual({ x: 100, y: 5, width: 440, height: 343 });
    expect(
      measuredBounds([
        ...sample,
        { position: { x: -500, y: 0 } },
        { position: { x: 900, y: 0 }, measured: { width: 1, height: 1 }, hidden: true },
      ]),
    ).toEqual({
      x: 100,
      y: 5,
      width: 440,
      height: 343,
    });
    expect(measuredBounds([{ position: { x: 0, y: 0 } }])).toBeNull();
  });

  it('uses floored margins of W − W / (1 + p) and centres the box', () => {
    // 900 × 800: mx = floor((900 − 818.18) / 2) = 40, my = floor((800 − 727.27) / 2) = 36
    const v = fitViewport({ x: 100, y: 5, width: 440, height: 343 }, 900, 800, 0.1);
    expect(v.zoom).toBeCloseTo(Math.min(820 / 440, 728 / 343), 12);
    expect(v.x).toBeCloseTo(450 - 320 * v.zoom, 9);
    expect(v.y).toBeCloseTo(400 - 176.5 * v.zoom, 9);
  });

  it.each([
    ['a tiny box is capped at zoom 2', { x: 0, y: 0, width: 10, height: 10 }, 2],
    ['a huge box is held at zoom 0.5 and still centred', { x: 0, y: 0, width: 10000, height: 100 }, 0.5],
    ['a box of no extent fits at the upper limit', { x: 5, y: 5, width: 0, height: 0 }, 2],
  ])('%s', (_name, box, zoom) => {
    const v = fitViewport(box, 1000, 600, 0.2);
    expect(v.zoom).toBe(zoom);
    expect(v.x).toBeCloseTo(500 - (box.x + box.width / 2) * zoom, 9);
    expect(v.y).toBeCloseTo(300 - (box.y + box.height / 2) * zoom, 9);
  });
});
