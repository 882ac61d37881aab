// Holds back node moves until the pointer has travelled more than 1 px from where it was pressed.
//
// The grab offset of a drag is taken at the press, so the canvas component runs its drag from the
// press on; this gate keeps that from moving a node on a click whose pointer jitters by a pixel.
// The component reports a snapped position only when it changes, so the last report held back is
// kept and handed out when the press becomes a drag: otherwise an off-grid node would wait for the
// next grid step before it moved at all.

export const DRAG_THRESHOLD = 1;

export class PressGate<T = unknown> {
  private press: { x: number; y: number } | null = null;
  private moved = false;
  private held: T[] = [];

  down(x: number, y: number): void {
    this.press = { x, y };
    this.moved = false;
    this.held = [];
  }

  /** Returns the reports held back when this move turns the press into a drag, else nothing. */
  move(x: number, y: number): T[] {
    if (!this.press || this.moved) return [];
    this.moved = Math.hypot(x - this.press.x, y - this.press.y) > DRAG_THRESHOLD;
    if (!this.moved) return [];
    const released = this.held;
    this.held = [];
    return released;
  }

  /** Called once the release has been handled everywhere. */
  up(): void {
    this.press = null;
    this.moved = false;
    this.held = [];
  }

  /** Whether position reports are to be held back: a press is under way that has not become a drag. */
  holding(): boolean {
    return this.press !== null && !this.moved;
  }

  /** Keeps the latest held-back reports (each report names every dragged node). */
  hold(reports: T[]): void {
    if (reports.length > 0) this.held = reports;
  }
}
