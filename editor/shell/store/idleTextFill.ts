// The first save after Open (or after a large change) would write every record's text at once; the page's
// idle moments write them beforehand, in short slices, so that save only joins kept texts.
import { keepItemTexts } from '../../model/documentText';
import type { EdgeList, NodeList } from '../../model/records';

/** Below this many records a save writes them all in a few milliseconds; nothing is done ahead. */
export const IDLE_FILL_MIN_RECORDS = 500;
/** Work of one slice; the page stays free for frames and input in between. */
export const IDLE_SLICE_MS = 4;
/** A quiet moment after the last change before the first slice: a drag changes the lists every frame. */
export const IDLE_FILL_DELAY_MS = 250;
/** The pause between two slices. */
export const IDLE_SLICE_GAP_MS = 16;

export interface IdleTimers {
  /** Runs `fn` after `ms`; the returned function cancels it. */
  later(fn: () => void, ms: number): () => void;
  now(): number;
}

const realTimers: IdleTimers = {
  later: (fn, ms) => {
    const id = setTimeout(fn, ms);
    return () => clearTimeout(id);
  },
  now: () => performance.now(),
};

export class IdleTextFill {
  private cancel: (() => void) | null = null;

  constructor(private readonly timers: IdleTimers = realTimers) {}

  /** Starts over for these lists, dropping the fill of the lists before. */
  schedule(nodes: NodeList, edges: EdgeList): void {
    this.stop();
    if (nodes.length + edges.length < IDLE_FILL_MIN_RECORDS) return;
    const lists: readonly (readonly unknown[])[] = [nodes, edges];
    let list = 0;
    let index = 0;
    const slice = () => {
      const end = this.timers.now() + IDLE_SLICE_MS;
      const more = () => this.timers.now() < end;
      while (list < lists.length) {
        index = keepItemTexts(lists[list]!, index, more);
        if (index < lists[list]!.length) break;
        list++;
        index = 0;
        if (!more()) break;
      }
      this.cancel = list < lists.length ? this.timers.later(slice, IDLE_SLICE_GAP_MS) : null;
    };
    this.cancel = this.timers.later(slice, IDLE_FILL_DELAY_MS);
  }

  stop(): void {
    this.cancel?.();
    this.cancel = null;
  }
}
