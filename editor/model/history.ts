// The undo history of the document: whole-list snapshots. The lists are immutable, so a snapshot shares
// every record that a step did not touch and costs only the records it changed.
//
// The history never holds the present lists (the editor state does); it holds the versions before
// (`past`) and after (`future`) them, each with an id. Every distinct state of the document gets a new
// id, so "edits since the last save" is just `presentId !== savedId`, whatever undo and redo did.
import type { EdgeList, FlowEdge, FlowNode, NodeList } from './records';

export const HISTORY_LIMIT = 200;

export interface Version<T> {
  readonly value: T;
  readonly id: number;
}

export interface History<T> {
  /** Oldest first; the last one is what Undo brings back. */
  readonly past: readonly Version<T>[];
  /** The last one is what Redo brings back. */
  readonly future: readonly Version<T>[];
  readonly presentId: number;
  /** The id of the state last written or opened; null when no reachable state was (a restored copy). */
  readonly savedId: number | null;
  /** The step that later changes of the same kind still join (typing, a drag under way). */
  readonly group: { readonly key: string; readonly at: number } | null;
  readonly nextId: number;
  readonly limit: number;
}

/** An empty history whose present state counts as saved (or, with `saved` false, as holding edits). */
export function emptyHistory<T>(limit = HISTORY_LIMIT, saved = true): History<T> {
  return { past: [], future: [], presentId: 0, savedId: saved ? 0 : null, group: null, nextId: 1, limit };
}

export interface StepOptions {
  /** Changes with the same key join the open step instead of making a new one. */
  key?: string;
  /** The time of the change, in ms. */
  at?: number;
  /** Join only when the open step's last change is at most this many ms old. */
  within?: number;
}

/**
 * Records a step: `before` is the present value just before the change. A change that joins the open
 * step keeps its `before` (Undo goes back past the whole step) but is a new state of the document.
 */
export function recordStep<T>(h: History<T>, before: T, options: StepOptions = {}): History<T> {
  const at = options.at ?? 0;
  const group = options.key === undefined ? null : { key: options.key, at };
  const joins =
    options.key !== undefined &&
    h.group !== null &&
    h.group.key === options.key &&
    (options.within === undefined || at - h.group.at <= options.within) &&
    // A step that was saved stays whole: a later change must be a step of its own, or Undo would
    // skip the saved state.
    h.presentId !== h.savedId;
  if (joins) return { ...h, future: [], presentId: h.nextId, nextId: h.nextId + 1, group };
  let past = [...h.past, { value: before, id: h.presentId }];
  if (past.length > h.limit) past = past.slice(past.length - h.limit);
  return { ...h, past, future: [], presentId: h.nextId, nextId: h.nextId + 1, group };
}

/** Ends the open step, so the next change makes a new one (a field lost focus, a drag ended). */
export function sealStep<T>(h: History<T>): History<T> {
  return h.group === null ? h : { ...h, group: null };
}

export const canUndo = <T>(h: History<T>): boolean => h.past.length > 0;
export const canRedo = <T>(h: History<T>): boolean => h.future.length > 0;
export const hasEdits = <T>(h: History<T>): boolean => h.presentId !== h.savedId;

/** Steps back: `present` is the value now; the answer's `value` is the one to show. Null when nothing to undo. */
export function undoStep<T>(h: History<T>, present: T): { history: History<T>; value: T } | null {
  const target = h.past.at(-1);
  if (!target) return null;
  return {
    value: target.value,
    history: {
      ...h,
      past: h.past.slice(0, -1),
      future: [...h.future, { value: present, id: h.presentId }],
      presentId: target.id,
      group: null,
    },
  };
}

export function redoStep<T>(h: History<T>, present: T): { history: History<T>; value: T } | null {
  const target = h.future.at(-1);
  if (!target) return null;
  return {
    value: target.value,
    history: {
      ...h,
      past: [...h.past, { value: present, id: h.presentId }],
      future: h.future.slice(0, -1),
      presentId: target.id,
      group: null,
    },
  };
}

/** The state with `id` (taken when a write started) is now the one on disk. */
export function markSaved<T>(h: History<T>, id: number = h.presentId): History<T> {
  return h.savedId === id ? h : { ...h, savedId: id };
}

// --- the diagram's lists -------------------------------------------------------------------------

export interface Lists {
  readonly nodes: NodeList;
  readonly edges: EdgeList;
}

/**
 * Keys that record how the canvas shows a record, not what the user made: a step never changes them
 * alone, and going back in the history keeps their present values.
 */
const NODE_VIEW_KEYS = ['selected', 'measured'] as const;
const EDGE_VIEW_KEYS = ['selected'] as const;

function carryView<R extends FlowNode | FlowEdge>(
  target: readonly R[],
  present: readonly R[],
  keys: readonly string[],
): readonly R[] {
  const now = new Map(present.map((r) => [r.id, r]));
  let changed = false;
  const out = target.map((record) => {
    const current = now.get(record.id);
    let next: Record<string, unknown> | null = null;
    for (const key of keys) {
      const had = Object.prototype.hasOwnProperty.call(record, key);
      if (current && Object.prototype.hasOwnProperty.call(current, key)) {
        if (had && record[key] === current[key]) continue;
        next ??= { ...record };
        next[key] = current[key];
      } else if (key === 'selected' && record.selected === true) {
        // Not selected now (or not there now): it comes back unselected, so the selection stays
        // what the user sees.
        next ??= { ...record };
        next.selected = false;
      }
    }
    if (!next) return record;
    changed = true;
    return next as R;
  });
  return changed ? out : target;
}

/**
 * The lists of a history state as they are to be shown now: the user's records exactly as they were
 * (keys, order, values), with the present selection flags and measured sizes of records that exist now.
 */
export function restoreLists(target: Lists, present: Lists): Lists {
  return {
    nodes: carryView<FlowNode>(target.nodes, present.nodes, NODE_VIEW_KEYS),
    edges: carryView<FlowEdge>(target.edges, present.edges, EDGE_VIEW_KEYS),
  };
}
