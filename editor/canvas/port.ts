// What the canvas needs from the editor, and what it offers back. The shell implements the port over its
// state; the canvas imports nothing of the shell.
import type { Viewport } from './viewport';

export type { Viewport } from './viewport';

/** What the canvas offers once it is ready; layout and export move the view through it. */
export interface CanvasViewHandle {
  fitView(options?: { padding?: number; duration?: number }): void | Promise<unknown>;
  getViewport(): Viewport;
  setViewport(viewport: Viewport, options?: { duration?: number }): void | Promise<unknown>;
  /** The canvas's root element (its size is the visible area), when it is mounted. */
  getElement?(): HTMLElement | null;
}

/** Holds the view handle of the mounted canvas (no state of the document: it is not in any snapshot). */
export class ViewHandleSlot {
  private handle: CanvasViewHandle | null = null;

  get(): CanvasViewHandle | null {
    return this.handle;
  }

  set(handle: CanvasViewHandle | null): void {
    this.handle = handle;
  }
}
