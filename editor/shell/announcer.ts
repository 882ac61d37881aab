// What the editor tells assistive technologies after a keyboard edit ("Added Process: Pack", "Undone"),
// shown in an `aria-live` region. Not part of the document state: announcing changes nothing.

export class Announcer {
  private text = '';
  private count = 0;
  private readonly listeners = new Set<() => void>();

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The latest message; a repeated message is told again (the region's text changes by a zero-width mark). */
  current = (): string => this.text;

  announce(message: string): void {
    if (message === '') return;
    this.count++;
    this.text = this.count % 2 === 0 ? `${message}\u200b` : message;
    for (const listener of [...this.listeners]) listener();
  }
}

const announcers = new WeakMap<object, Announcer>();

/** The one announcer of an editor (keyed by its store). */
export function announcerOf(owner: object): Announcer {
  let found = announcers.get(owner);
  if (!found) {
    found = new Announcer();
    announcers.set(owner, found);
  }
  return found;
}

/** Whether the keyboard shortcut sheet is shown: page state, not document state. */
export class SheetState {
  private shown = false;
  private readonly listeners = new Set<() => void>();

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  isOpen = (): boolean => this.shown;

  set(open: boolean): void {
    if (open === this.shown) return;
    this.shown = open;
    for (const listener of [...this.listeners]) listener();
  }
}

const sheets = new WeakMap<object, SheetState>();

/** The shortcut sheet's state of an editor (keyed by its store). */
export function shortcutSheetOf(owner: object): SheetState {
  let found = sheets.get(owner);
  if (!found) {
    found = new SheetState();
    sheets.set(owner, found);
  }
  return found;
}
