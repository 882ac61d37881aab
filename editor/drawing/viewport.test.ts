import { describe, expect, it } from 'vitest';
import { anyInView, firstInReading, fitViewport, fitViewportAvoiding, measuredBounds, type Box } from './viewport';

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

  // 1000 × 600 at padding 0.2: margins mx = 83, my = 50.
  const start = { x: 4000, y: 0, width: 150, height: 48 };
  it.each([
    ['fits: the start node changes nothing', { x: 0, y: 0, width: 800, height: 400 }, 'box', 'box'],
    [
      'too tall: the top at the margin, the box centred across',
      { x: 3900, y: 0, width: 400, height: 9000 },
      'box',
      'top',
    ],
    [
      'too wide and tall: the start node centred across, its top at the margin',
      { x: 0, y: 0, width: 9000, height: 9000 },
      'start',
      'top',
    ],
    [
      'too wide only: the start node centred across, the box centred down',
      { x: 0, y: 0, width: 9000, height: 300 },
      'start',
      'box',
    ],
  ] as const)('a chart too large for zoom 0.5 shows where it starts: %s', (_name, box, across, down) => {
    const v = fitViewport(box, 1000, 600, 0.2, start);
    const centreX = across === 'box' ? box.x + box.width / 2 : start.x + start.width / 2;
    expect(v.x).toBeCloseTo(500 - centreX * v.zoom, 9);
    if (down === 'box') expect(v.y).toBeCloseTo(300 - (box.y + box.height / 2) * v.zoom, 9);
    else expect(v.y).toBeCloseTo(50 - start.y * v.zoom, 9);
    expect(v.zoom).toBe(fitViewport(box, 1000, 600, 0.2).zoom);
  });

  it('the first node a reader meets is the topmost, the leftmost of those level with it', () => {
    expect(firstInReading(sample)).toEqual({ x: 250, y: 5, width: 150, height: 48 });
    expect(
      firstInReading([
        { position: { x: 90, y: 10 }, measured: { width: 1, height: 1 } },
        { position: { x: 30, y: 10 }, measured: { width: 2, height: 2 } },
        { position: { x: 0, y: -50 }, measured: { width: 3, height: 3 }, hidden: true },
        { position: { x: 0, y: -60 } },
      ]),
    ).toEqual({ x: 30, y: 10, width: 2, height: 2 });
    expect(firstInReading([])).toBeNull();
  });
});

describe('fit clear of the overlays', () => {
  // A 1300 × 900 canvas: the toolbar across the top left, zoom controls bottom left, overview map bottom right.
  const toolbar = { x: 16, y: 16, width: 700, height: 44 };
  const zoom = { x: 15, y: 750, width: 32, height: 135 };
  const map = { x: 1085, y: 735, width: 200, height: 150 };
  const overlaps = (a: Box, b: Box) =>
    a.x < b.x + b.width && a.x + a.width > b.x && a.y < b.y + b.height && a.y + a.height > b.y;
  const onScreen = (box: Box, v: { x: number; y: number; zoom: number }): Box => ({
    x: box.x * v.zoom + v.x,
    y: box.y * v.zoom + v.y,
    width: box.width * v.zoom,
    height: box.height * v.zoom,
  });

  it.each([
    ['a tall chart', { x: 0, y: 0, width: 300, height: 1400 }],
    ['a wide chart', { x: -50, y: 20, width: 2000, height: 300 }],
    ['a small chart', { x: 100, y: 100, width: 400, height: 300 }],
    ['a square chart', { x: 0, y: 0, width: 900, height: 900 }],
  ])('%s keeps clear of every overlay and stays in the canvas', (_name, bounds) => {
    const view = fitViewportAvoiding(bounds, 1300, 900, 0.1, [toolbar, zoom, map]);
    const drawn = onScreen(bounds, view);
    for (const overlay of [toolbar, zoom, map]) expect(overlaps(drawn, overlay)).toBe(false);
    expect(drawn.x).toBeGreaterThanOrEqual(0);
    expect(drawn.y).toBeGreaterThanOrEqual(0);
    expect(drawn.x + drawn.width).toBeLessThanOrEqual(1300);
    expect(drawn.y + drawn.height).toBeLessThanOrEqual(900);
  });

  it('is the plain fit when there are no overlays', () => {
    const bounds = { x: 0, y: 0, width: 300, height: 1400 };
    expect(fitViewportAvoiding(bounds, 1300, 900, 0.1, [])).toEqual(fitViewport(bounds, 1300, 900, 0.1));
  });

  it('tells whether any box shows under a view', () => {
    const view = { x: -100, y: -50, zoom: 2 };
    // The view shows canvas x 50..700, y 25..475 of a 1300 × 900 area.
    expect(anyInView([{ x: 0, y: 0, width: 51, height: 30 }], view, 1300, 900)).toBe(true);
    expect(anyInView([{ x: 0, y: 0, width: 50, height: 30 }], view, 1300, 900)).toBe(false);
    expect(anyInView([{ x: 200, y: 475, width: 10, height: 10 }], view, 1300, 900)).toBe(false);
  });
});
