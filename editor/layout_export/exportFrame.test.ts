import { describe, expect, it } from 'vitest';
import { fitViewport } from '../canvas/viewport';
import { wholeDiagramFrame } from './exportFrame';

describe('the picture of an export', () => {
  it.each([
    ['a small diagram', { x: 0, y: 0, width: 600, height: 300 }],
    ['a diagram that just fits at zoom 0.5', { x: -50, y: 20, width: 2000, height: 1308 }],
  ])('is the canvas area when the fitted view holds %s', (_name, bounds) => {
    expect(wholeDiagramFrame({ width: 1100, height: 727 }, bounds)).toBeNull();
    // The fit indeed holds it within its margins.
    const fit = fitViewport(bounds, 1100, 727, 0.1);
    expect(bounds.width * fit.zoom).toBeLessThanOrEqual(1100 - 2 * 50);
  });

  it('is nothing special for an empty diagram', () => {
    expect(wholeDiagramFrame({ width: 1100, height: 727 }, null)).toBeNull();
  });

  it.each([
    ['too tall', { x: 100, y: -40, width: 800, height: 6000 }, 1100, 727, { width: 500, height: 3066 }],
    ['too wide', { x: 0, y: 0, width: 4001, height: 200 }, 1100, 727, { width: 2101, height: 166 }],
  ])('holds the whole diagram at zoom 0.5 with the fit margins when it is %s', (_name, bounds, w, h, size) => {
    const frame = wholeDiagramFrame({ width: w, height: h }, bounds)!;
    // Margins of a 1100 × 727 area: 50 and 33 px.
    expect({ width: frame.width, height: frame.height }).toEqual(size);
    expect(frame.viewport.zoom).toBe(0.5);
    // The box's corners land on the margins.
    expect(bounds.x * 0.5 + frame.viewport.x).toBe(50);
    expect(bounds.y * 0.5 + frame.viewport.y).toBe(33);
    expect((bounds.x + bounds.width) * 0.5 + frame.viewport.x).toBeLessThanOrEqual(frame.width - 50);
    expect((bounds.y + bounds.height) * 0.5 + frame.viewport.y).toBeLessThanOrEqual(frame.height - 33);
    expect(frame.area).toEqual({ width: w, height: h });
  });
});
