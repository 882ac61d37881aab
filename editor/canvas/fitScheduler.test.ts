import { describe, expect, it } from 'vitest';
import { FitScheduler, MAX_FIT_WAIT_FRAMES } from './fitScheduler';
import type { MeasuredItem, Viewport } from '../drawing/viewport';

function setup(items: MeasuredItem[], now: Viewport = { x: 0, y: 0, zoom: 1 }, handing?: () => boolean) {
  const frames: (() => void)[] = [];
  const views: { viewport: Viewport; options?: { duration: number } }[] = [];
  const fits = new FitScheduler({
    nextFrame: (fn) => void frames.push(fn),
    items: () => items,
    size: () => ({ width: 1000, height: 800 }),
    setViewport: (viewport, options) => void views.push({ viewport, ...(options ? { options } : {}) }),
    viewport: () => now,
    ...(handing ? { handing } : {}),
  });
  const frame = () => frames.shift()?.();
  return { fits, frames, views, frame };
}

const node = (x: number, y: number, width?: number, height?: number): MeasuredItem => ({
  position: { x, y },
  measured: { width, height },
});

describe('FitScheduler', () => {
  it('serves the fits asked for before a frame together, in one frame, and resolves them after the view moved', async () => {
    const { fits, frames, views, frame } = setup([node(0, 0, 100, 50), node(300, 200, 100, 50)]);
    let done = 0;
    void fits.fitView().then(() => done++);
    void fits.fitView({ padding: 0.2, duration: 300 }).then(() => done++);
    expect(frames).toHaveLength(1);
    expect(views).toHaveLength(0);
    frame();
    await Promise.resolve();
    await Promise.resolve();
    expect(done).toBe(2);
    expect(views).toHaveLength(2);
    expect(views[0].options).toBeUndefined();
    expect(views[1].options).toEqual({ duration: 300 });
    // More padding frames a wider area: the zoom is smaller (or held at the limit).
    expect(views[1].viewport.zoom).toBeLessThanOrEqual(views[0].viewport.zoom);
  });

  it('waits for unmeasured nodes, then fits with what is measured after the longest wait', async () => {
    const items = [node(0, 0, 100, 50), node(500, 0)];
    const { fits, frames, views, frame } = setup(items);
    const fitted = fits.fitView();
    for (let i = 0; i < 5; i++) frame();
    expect(views).toHaveLength(0);
    expect(frames).toHaveLength(1);
    items[1] = node(500, 0, 100, 50);
    frame();
    await fitted;
    expect(views).toHaveLength(1);

    items[1] = node(500, 0);
    const late = fits.fitView();
    for (let i = 0; i <= MAX_FIT_WAIT_FRAMES; i++) frame();
    await late;
    expect(views).toHaveLength(2);
    expect(frames).toHaveLength(0);
  });

  it('resolves without moving the view when there is nothing to frame', async () => {
    const { fits, views, frame } = setup([]);
    const fitted = fits.fitView();
    frame();
    await fitted;
    expect(views).toHaveLength(0);
  });
});

describe('a fit only when nothing shows', () => {
  it.each([
    ['one node inside the view', [node(900, 700, 150, 48)], 0],
    ['one node reaching in from the left', [node(-140, 10, 150, 48)], 0],
    ['every node far below the view', [node(0, 5000, 150, 48), node(300, 6000, 150, 48)], 1],
    ['every node just off the right edge', [node(1000, 0, 150, 48)], 1],
  ])('%s: %i fit', async (_name, items, fitted) => {
    const { fits, views, frame } = setup(items);
    const done = fits.fitView({ unlessInView: true });
    frame();
    await done;
    expect(views).toHaveLength(fitted);
  });

  it('waits while the drawing is still being handed to the canvas, however long, then frames all of it', async () => {
    const items = [node(0, 0, 100, 50)];
    let handing = true;
    const { fits, views, frame } = setup(items, undefined, () => handing);
    const fitted = fits.fitView();
    // Past the wait for unmeasured nodes: the hand-over ends by itself and is waited for.
    for (let i = 0; i <= MAX_FIT_WAIT_FRAMES + 5; i++) frame();
    expect(views).toHaveLength(0);
    items.push(node(3000, 2000, 100, 50));
    handing = false;
    frame();
    await fitted;
    expect(views).toHaveLength(1);
    // The same fit as of both nodes measured from the start, not of the first alone.
    const whole = setup([...items]);
    void whole.fits.fitView();
    whole.frame();
    expect(views[0]).toEqual(whole.views[0]);
    const alone = setup([items[0]!]);
    void alone.fits.fitView();
    alone.frame();
    expect(views[0]).not.toEqual(alone.views[0]);
  });
});
