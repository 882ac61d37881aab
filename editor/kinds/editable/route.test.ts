import { describe, expect, it } from 'vitest';
import { routedLine } from './route';

describe('a routed connection', () => {
  const route = [
    { x: 75, y: 48 },
    { x: 75, y: 100 },
    { x: 300, y: 100 },
    { x: 300, y: 200 },
  ];

  it('ends on the attach points across a top or bottom side, keeping its spread along the side', () => {
    const line = routedLine(route, { x: 70, y: 57 }, 'bottom', { x: 310, y: 191 }, 'top');
    expect([line.start, line.end]).toEqual([
      { x: 75, y: 57 },
      { x: 300, y: 191 },
    ]);
    expect(line.path.startsWith('M75,57 L75,92 Q75,100 83,100')).toBe(true);
    expect(line.path.endsWith('L300,191')).toBe(true);
  });

  it('keeps an end spread away from its dot on the node border, so the line touches the shape', () => {
    // The layout spread both ends 16 px from their handles; its route starts and ends on the borders.
    const line = routedLine(route, { x: 59, y: 57 }, 'bottom', { x: 316, y: 191 }, 'top');
    expect([line.start, line.end]).toEqual([
      { x: 75, y: 48 },
      { x: 300, y: 200 },
    ]);
  });

  it("leaves a side point from the point itself, where the route starts, and enters one at its dot's edge", () => {
    const side = [
      { x: 140, y: 40 },
      { x: 200, y: 40 },
      { x: 200, y: 120 },
      { x: 150, y: 120 },
    ];
    const line = routedLine(side, { x: 149, y: 40 }, 'right', { x: 141, y: 120 }, 'right');
    expect([line.start, line.end]).toEqual([
      { x: 140, y: 40 },
      { x: 141, y: 120 },
    ]);
  });

  it('puts the label halfway along the line', () => {
    const line = routedLine(route, { x: 75, y: 48 }, 'bottom', { x: 300, y: 200 }, 'top');
    // 52 + 225 + 100 = 377 long: halfway is 136.5 along the middle segment.
    expect(line.label).toEqual({ x: 75 + 136.5, y: 100 });
  });
});
