import { afterEach, describe, expect, it, vi } from 'vitest';
import type { LayoutEngine } from '../layout_export';
import { createDrawingServices, visibleChartArea } from './drawingServices';
import { settle } from './testDoubles';
import { storeHarness } from './store/storeHarness';

type LayoutModule = Awaited<ReturnType<NonNullable<Parameters<typeof createDrawingServices>[2]>>>;

/** An engine that records the requests it was given and answers each at once. */
function countingEngine(): LayoutEngine & { runs: number } {
  const engine = {
    runs: 0,
    start: () => undefined,
    layout: () => {
      engine.runs++;
      return Promise.resolve({});
    },
  };
  return engine;
}

describe('the layout engine warm-up', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('runs no layout while nodes are dragged, and the rest once the drag ends', async () => {
    vi.stubGlobal('Worker', class {});
    const { store } = storeHarness({ measured: true });
    const engine = countingEngine();
    const load = () => Promise.resolve({ warmUpRequest: () => ({}) } as unknown as LayoutModule);
    const services = createDrawingServices(store, () => engine, load);
    const move = (x: number, dragging: boolean) =>
      store.applyNodeChangeSet([{ type: 'position', id: '1', position: { x, y: 0 }, dragging }]);

    move(20, true);
    await services.warmUp();
    await settle();
    expect(engine.runs).toBe(0);
    move(40, true);
    await settle();
    expect(engine.runs).toBe(0);
    move(40, false);
    await settle();
    expect(engine.runs).toBe(5);
  });

  it.each([
    ['a layout', (services: ReturnType<typeof createDrawingServices>) => services.layout()],
    [
      'an arrangement (an import, a paste)',
      (services: ReturnType<typeof createDrawingServices>) => services.arrange([], []),
    ],
  ])('sends no warm-up run after the user has asked for %s', async (_name, ask) => {
    vi.stubGlobal('Worker', class {});
    const { store } = storeHarness({ measured: true });
    // Answers each request only when told, in order, as the worker does.
    const open: (() => void)[] = [];
    const sent: string[] = [];
    const engine: LayoutEngine = {
      start: () => undefined,
      layout: (graph) => {
        sent.push((graph as { id?: string }).id ?? 'user');
        return new Promise((resolve) => open.push(() => resolve({})));
      },
    };
    const load = () =>
      Promise.resolve({
        warmUpRequest: () => ({ id: 'warm-up' }),
        arrangeLists: (e: LayoutEngine) => e.layout({}).then(() => []),
        autoLayout: (deps: { engine: LayoutEngine }) => deps.engine.layout({}).then(() => undefined),
      } as unknown as LayoutModule);
    const services = createDrawingServices(store, () => engine, load);
    await services.warmUp();
    await settle();
    expect(sent).toEqual(['warm-up']);
    const asked = ask(services);
    await settle();
    expect(sent).toEqual(['warm-up', 'user']);
    // The run under way ends, then the user's; no warm-up follows either.
    while (open.length > 0) {
      open.shift()!();
      await settle();
    }
    await asked;
    expect(sent).toEqual(['warm-up', 'user']);
  });
});

describe('what shows in the canvas', () => {
  // A canvas of 800 × 600 showing the chart at half size, its origin 100 px right of the canvas's left.
  const view = {
    fitView: () => undefined,
    setViewport: () => undefined,
    getViewport: () => ({ x: 100, y: 0, zoom: 0.5 }),
    getElement: () => ({ clientWidth: 800, clientHeight: 600 }) as HTMLElement,
  };

  it.each([
    ['inside', { x: 0, y: 0, width: 100, height: 50 }, true],
    ['right of the canvas, within the margin', { x: 1480, y: 0, width: 100, height: 50 }, true],
    ['right of the canvas, past the margin', { x: 1500, y: 0, width: 100, height: 50 }, false],
    ['left of the canvas, its right edge past the margin', { x: -500, y: 0, width: 100, height: 50 }, false],
    ['left of the canvas, reaching into the margin', { x: -500, y: 0, width: 201, height: 50 }, true],
    ['below the canvas', { x: 0, y: 1400, width: 100, height: 50 }, false],
  ])('a box %s: %s', (_name, box, shown) => {
    const area = visibleChartArea(view)!;
    const overlaps =
      box.x < area.x + area.width &&
      box.x + box.width > area.x &&
      box.y < area.y + area.height &&
      box.y + box.height > area.y;
    expect(overlaps).toBe(shown);
  });

  it('is not known without a canvas', () => {
    expect(visibleChartArea(null)).toBeNull();
  });
});
