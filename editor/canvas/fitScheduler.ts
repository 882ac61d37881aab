// Fits of the view wait until every node is measured: the canvas measures nodes a frame or more after it
// draws them, and a fit on unmeasured nodes would frame the wrong area. Plain logic; the canvas binds it
// to its frames, its node measurements and its view.
import { areaSize, fitViewport, measuredBounds, type MeasuredItem, type Viewport } from './viewport';

export interface FitSchedulerDeps {
  /** Runs `fn` at the next frame. */
  nextFrame(fn: () => void): void;
  /** The canvas's nodes with their measurements. */
  items(): Iterable<MeasuredItem>;
  /** The canvas's size. */
  size(): { width: number; height: number };
  setViewport(viewport: Viewport, options?: { duration: number }): void | Promise<unknown>;
}

/** Frames a fit waits at most for nodes that are never measured (about two seconds). */
export const MAX_FIT_WAIT_FRAMES = 120;

interface PendingFit {
  padding: number;
  duration: number;
  resolve(): void;
}

export class FitScheduler {
  private readonly pending: PendingFit[] = [];
  private scheduled = false;
  private waited = 0;

  constructor(private readonly deps: FitSchedulerDeps) {}

  /** Resolves once the view is fitted; fits asked for in the same frame are served together. */
  fitView(options?: { padding?: number; duration?: number }): Promise<void> {
    return new Promise<void>((resolve) => {
      this.pending.push({ padding: options?.padding ?? 0.1, duration: options?.duration ?? 0, resolve });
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
    // A node that is never measured (the canvas hidden, say) must not hold a caller forever: after the
    // wait the fit uses what has been measured.
    if (!this.allMeasured() && this.waited++ < MAX_FIT_WAIT_FRAMES) {
      this.schedule();
      return;
    }
    this.waited = 0;
    const fits = this.pending.splice(0);
    const bounds = measuredBounds([...this.deps.items()]);
    const { width, height } = this.deps.size();
    for (const fit of fits) {
      if (!bounds) {
        fit.resolve();
        continue;
      }
      const area = areaSize(width, height);
      const target = fitViewport(bounds, area.width, area.height, fit.padding);
      void Promise.resolve(
        this.deps.setViewport(target, fit.duration > 0 ? { duration: fit.duration } : undefined),
      ).then(() => fit.resolve());
    }
  }
}
