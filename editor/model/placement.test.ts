import { describe, expect, it } from 'vitest';
import { centredAt, freeSpot, overlaps, pasteOffset, type Box } from './placement';

const box = (x: number, y: number, width = 150, height = 40): Box => ({ x, y, width, height });
const size = { width: 150, height: 40 };

describe('freeSpot', () => {
  it.each<[string, { x: number; y: number }, Box[], { x: number; y: number }]>([
    ['an empty canvas: centred on the point', { x: 300, y: 200 }, [], { x: 220, y: 180 }],
    ['off-grid centre: snapped to the 20 px grid', { x: 307, y: 211 }, [], { x: 240, y: 200 }],
    ['negative coordinates snap too', { x: -77, y: -9 }, [], { x: -160, y: -20 }],
    ['a node on the spot: 20 px steps down and right past it', { x: 300, y: 200 }, [box(220, 180)], { x: 260, y: 220 }],
    [
      // A spot is free once it lies below the last node of the stack (y 220 + 40).
      'a stack of nodes: steps on until nothing overlaps',
      { x: 300, y: 200 },
      [box(220, 180), box(240, 200), box(260, 220)],
      { x: 300, y: 260 },
    ],
    ['a node merely touching the spot is no overlap', { x: 300, y: 200 }, [box(370, 180)], { x: 220, y: 180 }],
  ])('%s', (_, centre, taken, expected) => {
    const at = freeSpot(centre, size, taken);
    expect(at).toEqual(expected);
    expect(taken.some((t) => overlaps({ ...at, ...size }, t))).toBe(false);
  });

  it('gives up on a canvas with no free spot and still answers a grid point', () => {
    const at = freeSpot({ x: 0, y: 0 }, size, [box(-1e6, -1e6, 4e6, 4e6)]);
    expect(at.x % 20).toBe(0);
    expect(at.y % 20).toBe(0);
  });
});

describe('centredAt', () => {
  it('puts the box centre on the point (to the grid)', () => {
    expect(centredAt({ x: 500, y: 300 }, { width: 140, height: 80 })).toEqual({ x: 440, y: 260 });
  });
});

describe('pasteOffset', () => {
  const copied = [box(100, 100), box(100, 200)];
  it.each<[string, { x: number; y: number } | null, { x: number; y: number }[], { x: number; y: number }]>([
    ['no pointer, originals in place: 20 px on', null, [{ x: 100, y: 100 }], { x: 20, y: 20 }],
    ['no pointer, originals gone (cut): in place', null, [], { x: 0, y: 0 }],
    [
      'the previous paste too: 40 px on',
      null,
      [
        { x: 100, y: 100 },
        { x: 120, y: 120 },
      ],
      { x: 40, y: 40 },
    ],
    // Group box 150 × 140 centred on (500, 500): top-left (425, 430) snaps to (420, 440).
    ['at the pointer: the group centred on it', { x: 500, y: 500 }, [{ x: 100, y: 100 }], { x: 320, y: 340 }],
    [
      'at the pointer where a paste already is: on by 20 px',
      { x: 500, y: 500 },
      [{ x: 420, y: 540 }],
      { x: 340, y: 360 },
    ],
  ])('%s', (_, target, existing, expected) => {
    expect(pasteOffset(copied, target, existing)).toEqual(expected);
  });
});
