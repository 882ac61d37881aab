// What the editor tells assistive technologies after a keyboard edit ("Added Process: Pack", "Undone"),
// shown in an `aria-live` region. Not part of the document state: announcing changes nothing.
import { edgeAccessibleName, nodeAccessibleName } from '../kinds/names';
import type { EdgeList, Language, NodeList } from '../model/records';
import { inPlaceChanges } from '../model/diagram';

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

export interface ListsSeen {
  nodes: NodeList;
  edges: EdgeList;
}

/**
 * What a change of the lists tells a screen reader: the nodes and connections that came or went, by name
 * ("Added Decision: In stock?", "Deleted Process: Pack, Yes: In stock? → Pack"); null when none did
 * (moves, selection, labels) or when the whole document was replaced.
 */
export function listChangeMessage(
  before: ListsSeen,
  after: ListsSeen,
  language: Language,
  text: (key: 'announceAdded' | 'announceDeleted') => string,
): string | null {
  if (before.nodes === after.nodes && before.edges === after.edges) return null;
  // The same ids in the same order (a move, a selection, a label): nothing came or went. Every frame of a
  // drag asks, so this is answered without sets of every id.
  if (sameIds(before.nodes, after.nodes) && sameIds(before.edges, after.edges)) return null;
  const idsOf = (list: readonly { id: string }[]) => new Set(list.map((r) => r.id));
  const nodesBefore = idsOf(before.nodes);
  const nodesAfter = idsOf(after.nodes);
  const edgesBefore = idsOf(before.edges);
  const edgesAfter = idsOf(after.edges);
  const added = [
    ...after.nodes.filter((n) => !nodesBefore.has(n.id)).map((n) => nodeAccessibleName(n, language)),
    ...after.edges.filter((e) => !edgesBefore.has(e.id)).map((e) => edgeAccessibleName(e, after.nodes, language)),
  ];
  const removed = [
    ...before.nodes.filter((n) => !nodesAfter.has(n.id)).map((n) => nodeAccessibleName(n, language)),
    ...before.edges.filter((e) => !edgesAfter.has(e.id)).map((e) => edgeAccessibleName(e, before.nodes, language)),
  ];
  // Nodes that came and went at once: another document (Open, New, a layout never does this), not an edit.
  const nodesCame = after.nodes.some((n) => !nodesBefore.has(n.id));
  const nodesWent = before.nodes.some((n) => !nodesAfter.has(n.id));
  if (nodesCame && nodesWent) return null;
  const parts: string[] = [];
  if (added.length > 0) parts.push(`${text('announceAdded')} ${summary(added)}`);
  if (removed.length > 0) parts.push(`${text('announceDeleted')} ${summary(removed)}`);
  return parts.length > 0 ? parts.join('. ') : null;
}

function sameIds(a: readonly { id: string }[], b: readonly { id: string }[]): boolean {
  // A list changed in place (moves, sizes, selection) keeps every id where it was.
  if (inPlaceChanges(a, b)) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i]!.id !== b[i]!.id) return false;
  return true;
}

/** A few names in full; a long list by its count. */
function summary(names: string[]): string {
  return names.length <= 3 ? names.join(', ') : `${names.slice(0, 2).join(', ')} (+${names.length - 2})`;
}
