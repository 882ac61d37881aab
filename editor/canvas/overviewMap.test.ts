import { describe, expect, it } from 'vitest';
import { mapColour, mapFrame, mapRects, nodesBounds, paintMap, type MapNode, type MapRect } from './overviewMap';

const node = (x: number, y: number, width?: number, height?: number, data?: unknown): MapNode => ({
  position: { x, y },
  ...(width === undefined ? {} : { measured: { width, height } }),
  ...(data === undefined ? {} : { data }),
});

describe('overview map frame', () => {
  const view = { x: 0, y: 0, width: 800, height: 600 };

  it.each([
    // The view alone, at 4 flow units a pixel (800 / 200 = 600 / 150), plus a 5 px margin.
    ['no nodes: the view alone', null, { x: -20, y: -20, width: 840, height: 640, scale: 4 }],
    // Nodes far to the right widen what is shown: 1600 wide → 8 a pixel, centred vertically.
    [
      'nodes beyond the view: the union',
      { x: 1000, y: 100, width: 600, height: 100 },
      { x: -40, y: -340, width: 1680, height: 1280, scale: 8 },
    ],
    // A tall union: height decides the scale (1200 / 150 = 8), centred horizontally.
    [
      'a tall union: the height decides',
      { x: 0, y: -600, width: 10, height: 600 },
      { x: -440, y: -640, width: 1680, height: 1280, scale: 8 },
    ],
  ])('%s', (_name, nodes, want) => {
    const frame = mapFrame(nodes, view);
    for (const key of ['x', 'y', 'width', 'height', 'scale'] as const) expect(frame[key]).toBeCloseTo(want[key], 6);
  });

  it('bounds cover every node with a size and leave out those without one or at no place', () => {
    expect(
      nodesBounds([
        node(10, 20, 100, 40),
        node(-50, 300, 30, 10),
        node(5000, 5000),
        node(Number.NaN, 0, 10, 10),
        node(0, 0, 0, 10),
      ]),
    ).toEqual({ x: -50, y: 20, width: 160, height: 290 });
    expect(nodesBounds([node(1, 1)])).toBeNull();
  });
});

describe('overview map bitmap', () => {
  it('places each sized node by the frame, in device pixels, with its colour', () => {
    // 2 flow units a CSS pixel on a bitmap of twice the CSS size: 1 flow unit a device pixel.
    const frame = { x: -100, y: -50, width: 400, height: 300, scale: 2 };
    const rects = mapRects(
      [node(0, 0, 150, 40, { color: '#10b981' }), node(200, 100, 60, 30), node(0, 0)],
      frame,
      400,
      300,
    );
    expect(rects).toEqual<MapRect[]>([
      { x: 100, y: 50, width: 150, height: 40, colour: '#10b981' },
      { x: 300, y: 150, width: 60, height: 30, colour: '#eee' },
    ]);
  });

  it('keeps a node at least one pixel and on whole pixels however small the scale', () => {
    const frame = { x: 0, y: 0, width: 100_000, height: 75_000, scale: 500 };
    const [r] = mapRects([node(10_050, 20_010, 150, 40)], frame, 200, 150);
    expect(r).toEqual({ x: 20, y: 40, width: 1, height: 1, colour: '#eee' });
  });

  it.each([
    ['its own colour', { color: '#10b981' }, '#10b981'],
    ['an empty colour', { color: '' }, '#eee'],
    ['no colour', { label: 'x' }, '#eee'],
    ['a colour that is not text', { color: 7 }, '#eee'],
    ['data that is not a record', 'red', '#eee'],
  ])('a node with %s is filled %s', (_name, data, want) => {
    expect(mapColour(node(0, 0, 1, 1, data))).toBe(want);
  });

  it('paints one path per run of a colour and clears what was there', () => {
    const calls: string[] = [];
    const context = {
      clearRect: (...a: number[]) => calls.push(`clear ${a.join(' ')}`),
      beginPath: () => calls.push('begin'),
      rect: (...a: number[]) => calls.push(`rect ${a.join(' ')}`),
      fill: () => calls.push('fill'),
      set fillStyle(c: string) {
        calls.push(`style ${c}`);
      },
    } as unknown as CanvasRenderingContext2D;
    const r = (x: number, colour: string): MapRect => ({ x, y: 0, width: 2, height: 2, colour });
    const drawn = paintMap(context, [r(0, '#eee'), r(5, '#eee'), r(10, 'red'), r(15, '#eee')], 40, 30);
    expect(drawn).toBe(4);
    expect(calls).toEqual([
      'clear 0 0 40 30',
      'style #eee',
      'begin',
      'rect 0 0 2 2',
      'rect 5 0 2 2',
      'fill',
      'style red',
      'begin',
      'rect 10 0 2 2',
      'fill',
      'style #eee',
      'begin',
      'rect 15 0 2 2',
      'fill',
    ]);
  });
});
