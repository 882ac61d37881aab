import { describe, expect, it } from 'vitest';
import { GuideBoxes, gridPosition, guidedPosition, type GuideBox } from './guides';

const box = (x: number, y: number, width = 150, height = 48): GuideBox => ({ x, y, width, height });
// A 150 × 48 rectangle at (100, 100) and a 140 × 80 diamond at (400, 300).
const others = [box(100, 100), box(400, 300, 140, 80)];

describe('alignment guides', () => {
  it.each([
    ['left edges within 6 px', box(105, 233), { x: 100, y: 240 }],
    ['left edge 7 px off: the grid', box(107, 233), { x: 100, y: 240 }],
    ['left edge 7 px off the other way: the grid', box(93, 233), { x: 100, y: 240 }],
    ['centres line up across sizes', box(393, 500, 160, 40), { x: 390, y: 500 }],
    ['right edge to the other right edge', box(253, 500, 150, 48), { x: 250, y: 500 }],
    ['left to left and top to top at once', box(403, 104), { x: 400, y: 100 }],
    ['middle to middle on the vertical axis', box(700, 317, 150, 48), { x: 700, y: 316 }],
    ['nothing near: both on the grid', box(733, 617), { x: 740, y: 620 }],
  ])('%s', (_name, moving, at) => {
    const got = guidedPosition(moving, others);
    expect({ x: got.x, y: got.y }).toEqual(at);
  });

  it('takes the nearest of several alignments', () => {
    // Left edge 3 px from 100, centre 2 px from the diamond's centre (470).
    expect(guidedPosition(box(97, 600, 750, 20), [box(100, 0), box(400, 300, 140, 80)]).x).toBe(95);
  });

  it('draws a line through both boxes for each alignment, and none on the grid', () => {
    const got = guidedPosition(box(104, 400), others);
    expect(got.lines).toContainEqual({ x: 100, y1: 100, y2: 448 });
    expect(got.lines).toContainEqual({ x: 175, y1: 100, y2: 448 });
    expect(got.lines).toContainEqual({ x: 250, y1: 100, y2: 448 });
    expect(got.lines.every((l) => 'x' in l)).toBe(true);
    expect(guidedPosition(box(733, 617), others).lines).toEqual([]);
  });

  it('with Alt held the grid alone decides, with no lines', () => {
    expect(gridPosition(box(105, 233))).toEqual({ x: 100, y: 240, lines: [] });
  });
});

describe('alignment guides over many boxes', () => {
  // What the guides must find: every box scanned in list order, the first of the nearest alignments.
  function scanned(moving: GuideBox, others: readonly GuideBox[], distance = 6) {
    const lines = (s: number, size: number) => [s, s + size / 2, s + size];
    const nearest = (own: number[], of: (b: GuideBox) => number[]) => {
      let best: number | null = null;
      for (const o of others)
        for (const a of own)
          for (const v of of(o)) {
            const d = v - a;
            if (Math.abs(d) <= distance && (best === null || Math.abs(d) < Math.abs(best))) best = d;
          }
      return best;
    };
    const dx = nearest(lines(moving.x, moving.width), (o) => lines(o.x, o.width));
    const dy = nearest(lines(moving.y, moving.height), (o) => lines(o.y, o.height));
    const x = dx === null ? Math.round(moving.x / 20) * 20 : moving.x + dx;
    const y = dy === null ? Math.round(moving.y / 20) * 20 : moving.y + dy;
    const on = (v: number, of: (b: GuideBox) => number[]) =>
      others.filter((o) => of(o).some((w) => Math.abs(w - v) < 0.01));
    return {
      x,
      y,
      onX: dx === null ? [] : lines(x, moving.width).map((v) => on(v, (o) => lines(o.x, o.width)).length),
      onY: dy === null ? [] : lines(y, moving.height).map((v) => on(v, (o) => lines(o.y, o.height)).length),
    };
  }

  // A seeded pseudo-random chart on a coarse grid: many equal distances either way, so ties are common.
  function chart(seed: number, count: number): GuideBox[] {
    let s = seed;
    const next = (n: number) => {
      s = (s * 1103515245 + 12345) % 2147483648;
      return s % n;
    };
    return Array.from({ length: count }, () =>
      box(next(60) * 10 + next(3), next(60) * 10, 140 + next(3) * 10, 40 + next(2) * 8),
    );
  }

  it.each([1, 2, 3, 4, 5, 6, 7, 8])('finds what a scan of every box finds (chart %i)', (seed) => {
    const others = chart(seed, 300);
    const probe = chart(seed + 100, 60);
    for (const moving of probe) {
      const got = guidedPosition(moving, others);
      const want = scanned(moving, others);
      expect({ x: got.x, y: got.y }).toEqual({ x: want.x, y: want.y });
      // One line per alignment with at least one box on it.
      expect(got.lines.filter((l) => 'x' in l).length).toBe(want.onX.filter((n) => n > 0).length);
      expect(got.lines.filter((l) => 'y' in l).length).toBe(want.onY.filter((n) => n > 0).length);
    }
  });

  it('ties between a shift either way go to the box first in the list', () => {
    // The moving box's left edge is 3 px right of one box and 3 px left of another.
    const left = box(100, 0);
    const right = box(106, 200);
    expect(guidedPosition(box(103, 400), [left, right]).x).toBe(100);
    expect(guidedPosition(box(103, 400), [right, left]).x).toBe(106);
  });

  it.each([
    ['another box at no number', box(103, 233), [box(Number.NaN, Number.NaN), box(100, 400)], { x: 100, y: 240 }],
    ['another box at infinity', box(103, 233), [box(Infinity, -Infinity), box(100, 400)], { x: 100, y: 240 }],
    ['the dragged box at infinity', box(Infinity, 233), [box(100, 400)], { x: Infinity, y: 240 }],
  ])('a place that is not a finite number lines up with nothing: %s', (_name, moving, others, at) => {
    expect(guidedPosition(moving, others)).toMatchObject(at);
  });
});

describe('the boxes a drag lines up with', () => {
  const node = (id: string, x: number, width = 150) => ({
    id,
    position: { x, y: 0 },
    measured: { width, height: 48 },
  });
  const start = [node('a', 0), node('b', 200), node('dragged', 400)];
  const movedOnly = (list: typeof start, x: number) => list.map((n) => (n.id === 'dragged' ? node('dragged', x) : n));

  it.each([
    ['only the dragged node moved: the same boxes', (l: typeof start) => movedOnly(l, 420), true],
    ['another node moved', (l: typeof start) => l.map((n) => (n.id === 'b' ? node('b', 260) : n)), false],
    ['another node got a new size', (l: typeof start) => l.map((n) => (n.id === 'a' ? node('a', 0, 200) : n)), false],
    ['a node was added', (l: typeof start) => [...l, node('c', 600)], false],
  ])('%s', (_name, next, kept) => {
    const boxes = new GuideBoxes();
    const first = boxes.of(start, 'dragged').others;
    const list = next(start);
    const got = boxes.of(list, 'dragged');
    expect(got.others === first).toBe(kept);
    // Kept or not, the boxes are the other nodes as they now are, and the dragged node as it now is.
    expect(got.others).toEqual(
      list
        .filter((n) => n.id !== 'dragged')
        .map((n) => ({ x: n.position.x, y: 0, width: n.measured.width, height: 48 })),
    );
    expect(got.self).toEqual({ x: list.find((n) => n.id === 'dragged')!.position.x, y: 0, width: 150, height: 48 });
  });

  it('starts again for another dragged node, and has none for a node that is gone', () => {
    const boxes = new GuideBoxes();
    boxes.of(start, 'dragged');
    expect(boxes.of(start, 'a').others.map((b) => b.x)).toEqual([200, 400]);
    expect(boxes.of(start, 'gone')).toEqual({ self: null, others: [] });
  });
});
