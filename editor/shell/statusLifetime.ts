// The status message's life: a text stays 3 s; a different text replaces it and starts a new
// period, the same text again neither replaces nor extends it.

export const STATUS_LIFETIME_MS = 3000;

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface StatusLifetime {
  /** Tell it the message now held by the editor (null: none). */
  update(text: string | null): void;
  dispose(): void;
}

/** `expire` is called with the text whose period ended; the owner then clears the message. */
export function createStatusLifetime(timers: Timers, expire: (text: string) => void): StatusLifetime {
  let current: string | null = null;
  let handle: unknown = null;
  const cancel = () => {
    if (handle !== null) timers.clearTimeout(handle);
    handle = null;
  };
  return {
    update(text) {
      if (text === current) return;
      cancel();
      current = text;
      if (text === null) return;
      handle = timers.setTimeout(() => {
        handle = null;
        current = null;
        expire(text);
      }, STATUS_LIFETIME_MS);
    },
    dispose() {
      cancel();
      current = null;
    },
  };
}
