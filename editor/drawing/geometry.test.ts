import { describe, expect, it } from 'vitest';
import { connectionCurve, controlReach, simpleCurve, straightLine, type Point, type Side } from './geometry';
import { orthogonalPoints, orthogonalRoute, roundedPolyline } from '../kinds/standard/orthogonal';

describe('connection curve', () => {
  it.each([
    // d ≥ 0: half the distance; d < 0: 0.25 × 25 × √(−d)
    [100, 50],
    [0, 0],
    [-100, 62.5],
    [-4, 12.5],
  ])('reach for d = %s is %s', (d, reach) => {
    expect(controlReach(d)).toBe(reach);
  });

  it.each<[string, Point, Point, Point, Point, Point]>([
    ['target straight below', { x: 0, y: 0 }, { x: 0, y: 100 }, { x: 0, y: 50 }, { x: 0, y: 50 }, { x: 0, y: 50 }],
    [
      'target behind the source',
      { x: 0, y: 100 },
      { x: 0, y: 0 },
      { x: 0, y: 162.5 },
      { x: 0, y: -62.5 },
      { x: 0, y: 50 },
    ],
  ])('bottom to top, %s', (_name, source, target, c1, c2, label) => {
    const curve = connectionCurve(source, 'bottom', target, 'top');
    expect(curve.c1).toEqual(c1);
    expect(curve.c2).toEqual(c2);
    expect(curve.label).toEqual(label);
    expect(curve.path).toBe(`M${source.x},${source.y} C${c1.x},${c1.y} ${c2.x},${c2.y} ${target.x},${target.y}`);
  });

  it.each<[Side, Point]>([
    ['left', { x: -25, y: 0 }], // target 50 to the left: half of 50 further left
    ['right', { x: 6.25 * Math.sqrt(50), y: 0 }], // target behind a right side: loop outward
  ])('horizontal sides swing along x (%s)', (side, c1) => {
    const curve = connectionCurve({ x: 0, y: 0 }, side, { x: -50, y: 40 }, 'top');
    expect(curve.c1.x).toBeCloseTo(c1.x, 10);
    expect(curve.c1.y).toBe(c1.y);
  });

  it('simple curve puts control points halfway along the side axis', () => {
    const curve = simpleCurve({ x: 0, y: 0 }, 'right', { x: 100, y: 60 }, 'left');
    expect(curve.c1).toEqual({ x: 50, y: 0 });
    expect(curve.c2).toEqual({ x: 50, y: 60 });
    expect(curve.label).toEqual({ x: 50, y: 30 });
  });

  it('straight line labels its middle', () => {
    expect(straightLine({ x: 0, y: 0 }, { x: 30, y: 40 })).toEqual({ path: 'M0,0 L30,40', label: { x: 15, y: 20 } });
  });
});

describe('orthogonal route', () => {
  it('step from a bottom handle to a top handle straight below is one vertical line', () => {
    const route = orthogonalRoute({ x: 0, y: 0 }, 'bottom', { x: 0, y: 100 }, 'top', 0);
    const coords = [...route.path.matchAll(/-?[\d.]+,-?[\d.]+/g)].map((m) => m[0]);
    expect(new Set(coords.map((c) => c.split(',')[0]))).toEqual(new Set(['0']));
    expect(route.path).not.toContain('Q');
    expect(route.label).toEqual({ x: 0, y: 50 });
  });

  it.each<[string, Point, Side, Point, Side, Point[], Point]>([
    [
      'A: bottom to top, target right and below',
      { x: 0, y: 0 },
      'bottom',
      { x: 100, y: 200 },
      'top',
      [
        { x: 0, y: 0 },
        { x: 0, y: 20 },
        { x: 0, y: 100 },
        { x: 100, y: 100 },
        { x: 100, y: 180 },
        { x: 100, y: 200 },
      ],
      { x: 50, y: 100 },
    ],
    [
      'A: right to left, target behind (detour through the middle)',
      { x: 100, y: 0 },
      'right',
      { x: 0, y: 100 },
      'left',
      [
        { x: 100, y: 0 },
        { x: 120, y: 0 },
        { x: 120, y: 50 },
        { x: -20, y: 50 },
        { x: -20, y: 100 },
        { x: 0, y: 100 },
      ],
      { x: 50, y: 50 },
    ],
    [
      'B: bottom to left, one corner',
      { x: 0, y: 0 },
      'bottom',
      { x: 200, y: 100 },
      'left',
      [
        { x: 0, y: 0 },
        { x: 0, y: 20 },
        { x: 0, y: 100 },
        { x: 180, y: 100 },
        { x: 200, y: 100 },
      ],
      { x: 90, y: 100 },
    ],
    [
      'B: both bottom, ends 10 apart (S1 pulled back by r = 10)',
      { x: 0, y: 0 },
      'bottom',
      { x: 100, y: 10 },
      'bottom',
      [
        { x: 0, y: 0 },
        { x: 0, y: 10 },
        { x: 0, y: 30 },
        { x: 100, y: 30 },
        { x: 100, y: 10 },
      ],
      { x: 50, y: 30 },
    ],
  ])('%s', (_name, s, ss, t, ts, points, label) => {
    expect(orthogonalPoints(s, ss, t, ts)).toEqual({ points, label });
  });

  it('smooth step cuts each corner by a quadratic arc of radius 5', () => {
    const path = roundedPolyline(
      [
        { x: 0, y: 0 },
        { x: 0, y: 100 },
        { x: 100, y: 100 },
      ],
      5,
    );
    expect(path).toBe('M0,0 L0,95 Q0,100 5,100 L100,100');
  });

  it('a corner closer than twice the radius is cut at half the shorter leg', () => {
    expect(
      roundedPolyline(
        [
          { x: 0, y: 0 },
          { x: 0, y: 4 },
          { x: 50, y: 4 },
        ],
        5,
      ),
    ).toBe('M0,0 L0,2 Q0,4 2,4 L50,4');
  });
});
