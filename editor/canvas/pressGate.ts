// Holds back node moves until the pointer has travelled more than 1 px from where it was pressed.
//
// The grab offset of a drag is taken at the press, so the canvas component runs its drag from the
// press on; this gate keeps that from moving a node on a click whose pointer jitters by a pixel.

export const DRAG_THRESHOLD = 1;

export class PressGate {
  private press: { x: number; y: number } | null = null;
  private moved = false;

  down(x: number, y: number): void {
    this.press = { x, y };
    this.moved = false;
  }

  move(x: number, y: number): void {
    if (this.press && !this.moved) this.moved = Math.hypot(x - this.press.x, y - this.press.y) > DRAG_THRESHOLD;
  }

  /** Called once the release has been handled everywhere. */
  up(): void {
    this.press = null;
    this.moved = false;
  }

  /** Whether position reports are to be held back: a press is under way that has not become a drag. */
  holding(): boolean {
    return this.press !== null && !this.moved;
  }
}
