// Fits of the view wait until every node is measured: the canvas measures nodes a frame or more after it
// draws them, and a fit on unmeasured nodes would frame the wrong area. Plain logic; the canvas binds it
// to its frames, its node measurements and its view.
import {
  anyInView,
  areaSize,
  firstInReading,
  fitViewportAvoiding,
  measuredBounds,
  type Box,
  type MeasuredItem,
  type Viewport,
} from '../drawing/viewport';

export interface FitSchedulerDeps {
  /** Runs `fn` at the next frame. */
  nextFrame(fn: () => void): void;
  /** The canvas's nodes with their measurements. */
  items(): Iterable<MeasuredItem>;
  /** The canvas's size. */
  size(): { width: number; height: number };
  setViewport(viewport: Viewport, options?: { duration: number }): void | Promise<unknown>;
  /** The view as it stands. */
  viewport?(): Viewport;
  /** Boxes of the floating overlays over the canvas, in its pixels; fits keep the nodes clear of them. */
  overlays?(): Box[];
  /** Whether the canvas is still being handed the drawing in slices: a fit waits for the whole. */
  handing?(): boolean;
}

export interface FitOptions {
  padding?: number;
  duration?: number;
  /** Fits only when none of the nodes would be in view as the view stands. */
  unlessInView?: boolean;
}

/** Frames a fit waits at most for nodes that are never measured (about two seconds). */
export const MAX_FIT_WAIT_FRAMES = 120;

interface PendingFit {
  padding: number;
  duration: number;
  unlessInView: boolean;
  resolve(): void;
}

export class FitScheduler {
  private readonly pending: PendingFit[] = [];
  private scheduled = false;
  private waited = 0;

  constructor(private readonly deps: FitSchedulerDeps) {}

  /** Resolves once the view is fitted; fits asked for in the same frame are served together. */
  fitView(options?: FitOptions): Promise<void> {
    return new Promise<void>((resolve) => {
      this.pending.push({
        padding: options?.padding ?? 0.1,
        duration: options?.duration ?? 0,
        unlessInView: options?.unlessInView === true,
        resolve,
      });
      this.schedule();
    });
  }

  private schedule(): void {
    if (this.scheduled) return;
    this.scheduled = true;
    this.deps.nextFrame(() => this.run());
  }

  private allMeasured(): boolean {
    for (const item of this.deps.items()) if (!item.measured?.width || !item.measured?.height) return false;
    return true;
  }

  private run(): void {
    this.scheduled = false;
    // The hand-over ends by itself within frames, so this wait counts no frames against the limit.
    if (this.deps.handing?.()) {
      this.schedule();
      return;
    }
    // A node that is never measured (the canvas hidden, say) must not hold a caller forever: after the
    // wait the fit uses what has been measured.
    if (!this.allMeasured() && this.waited++ < MAX_FIT_WAIT_FRAMES) {
      this.schedule();
      return;
    }
    this.waited = 0;
    const fits = this.pending.splice(0);
    const items = [...this.deps.items()];
    const bounds = measuredBounds(items);
    const start = firstInReading(items);
    const { width, height } = this.deps.size();
    const area = areaSize(width, height);
    const overlays = this.deps.overlays?.() ?? [];
    for (const fit of fits) {
      if (!bounds || (fit.unlessInView && this.someInView(items, area))) {
        fit.resolve();
        continue;
      }
      const target = fitViewportAvoiding(bounds, area.width, area.height, fit.padding, overlays, start);
      void Promise.resolve(
        this.deps.setViewport(target, fit.duration > 0 ? { duration: fit.duration } : undefined),
      ).then(() => fit.resolve());
    }
  }

  private someInView(items: readonly MeasuredItem[], area: { width: number; height: number }): boolean {
    const viewport = this.deps.viewport?.();
    if (!viewport) return false;
    const boxes = items.flatMap((item) => {
      const { width, height } = item.measured ?? {};
      return item.hidden || !width || !height ? [] : [{ ...item.position, width, height }];
    });
    return anyInView(boxes, viewport, area.width, area.height);
  }
}
