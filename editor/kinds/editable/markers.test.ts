import { describe, expect, it } from 'vitest';
import type { Side } from '../../drawing/geometry';
import { markerAngle, markerPolygon, markersFor } from './markers';

describe('end markers', () => {
  it.each([
    [undefined, 'open-arrow', null],
    ['none', null, null],
    ['open-arrow', 'open-arrow', null],
    ['filled-arrow', 'filled-arrow', null],
    ['hollow-triangle', 'hollow-triangle', null],
    ['hollow-diamond', 'hollow-diamond', null],
    ['filled-diamond', 'filled-diamond', null],
    ['hollow-diamond-arrow', 'open-arrow', 'hollow-diamond'],
    ['filled-diamond-arrow', 'open-arrow', 'filled-diamond'],
    ['zigzag', null, null],
    ['', null, null],
  ])('markerType %s draws %s at the target and %s at the source', (type, target, source) => {
    expect(markersFor(type)).toEqual({ target, source });
  });

  it.each<[Side, number, number]>([
    ['top', 90, -90],
    ['bottom', -90, 90],
    ['left', 0, 180],
    ['right', 180, 0],
  ])('a %s handle points %s° at a target and %s° at a source', (side, target, source) => {
    expect(markerAngle(side, 'target')).toBe(target);
    expect(markerAngle(side, 'source')).toBe(source);
  });

  it('an open arrow into a top handle at (50, 0) has its tip there and its base 10 above', () => {
    expect(markerPolygon('open-arrow', { x: 50, y: 0 }, 'top', 'target')).toEqual([
      { x: 50, y: 0 },
      { x: 55, y: -10 },
      { x: 45, y: -10 },
    ]);
  });

  it('a diamond sits 8 px beyond the end point, away from the node', () => {
    // source leaving a bottom handle at (0, 100): the diamond's centre is at (0, 108), long axis vertical
    expect(markerPolygon('hollow-diamond', { x: 0, y: 100 }, 'bottom', 'source')).toEqual([
      { x: 0, y: 114 },
      { x: 5, y: 108 },
      { x: 0, y: 102 },
      { x: -5, y: 108 },
    ]);
    // target entering a left handle at (0, 0): centre at (−8, 0)
    expect(markerPolygon('filled-diamond', { x: 0, y: 0 }, 'left', 'target')).toEqual([
      { x: -2, y: 0 },
      { x: -8, y: -5 },
      { x: -14, y: 0 },
      { x: -8, y: 5 },
    ]);
  });

  it('a hollow triangle into a right handle points left', () => {
    expect(markerPolygon('hollow-triangle', { x: 10, y: 0 }, 'right', 'target')).toEqual([
      { x: 10, y: 0 },
      { x: 22, y: 6 },
      { x: 22, y: -6 },
    ]);
  });
});
