import { describe, expect, it } from 'vitest';
import { patternCell } from './background';

describe('background pattern', () => {
  const view = { x: 45, y: -30, zoom: 1.5 };

  it('dots: cell g·z anchored at the offset modulo the cell, shifted by 1 + cell/2', () => {
    expect(patternCell('dots', 20, 1, view)).toEqual({
      cell: 30,
      originX: 15,
      originY: -0,
      shift: 16,
      colour: '#91919a',
      dot: { cx: 0.75, cy: 0.75, r: 0.75 },
    });
  });

  it('lines cross the middle of the cell whatever the size', () => {
    const a = patternCell('lines', 20, 1, view);
    const b = patternCell('lines', 20, 3, view);
    expect(a).toEqual(b);
    expect(a?.path).toBe('M15 0 V30 M0 15 H30');
    expect(a?.colour).toBe('#eee');
  });

  it('crosses are s·z long, touch the top-left corner and shift by 1 + s·z/2', () => {
    expect(patternCell('cross', 40, 1, { x: 0, y: 0, zoom: 1 })).toMatchObject({
      cell: 40,
      shift: 1.5,
      colour: '#e2e2e2',
      path: 'M0.5 0 V1 M0 0.5 H1',
    });
  });

  it.each([
    ['dots', 1],
    ['cross', 6],
  ])('size 0 counts as the %s default %s', (variant, size) => {
    expect(patternCell(variant, 20, 0, { x: 0, y: 0, zoom: 1 })).toEqual(
      patternCell(variant, 20, size, { x: 0, y: 0, zoom: 1 }),
    );
  });

  it('a zero cell counts as 1 and "none" or unknown variants draw nothing', () => {
    expect(patternCell('dots', 0, 1, { x: 0, y: 0, zoom: 1 })?.cell).toBe(1);
    expect(patternCell('none', 20, 1, view)).toBeNull();
    expect(patternCell('stripes', 20, 1, view)).toBeNull();
  });
});
