// Handing a large new drawing to the canvas a slice per frame. Preparing a node (its size by its text,
// its handles, its name) and a connection (its spread and name), then the canvas library taking the
// records, cost about a millisecond per ten records: a document of thousands opened at once held the page
// for more than a second. The nodes go first, in list order, then the connections (both their ends are
// there by then), each frame preparing what fits in a few milliseconds. Plain logic: the canvas binds it
// to its frames and its record preparation.
import { inPlaceChanges } from '../model/diagram';

/** Records not yet prepared that make the canvas take a list in slices rather than at once. */
export const HAND_OVER_MIN = 400;
/** Time a frame spends preparing records, so the frame with the library's own work stays short. */
export const HAND_OVER_BUDGET_MS = 12;

export interface HandOverPreparers<N, E> {
  /** Whether the node was prepared already (drawn before): taking it costs next to nothing. */
  prepared(node: N): boolean;
  prepareNode(node: N): void;
  prepareEdge(edge: E): void;
  now(): number;
}

export class HandOver<N, E> {
  private handing = false;
  private nodeCount = 0;
  private edgeCount = 0;
  /** The node list looked at last, and at most how many of its records were not prepared. */
  private checked: { nodes: readonly N[]; unprepared: number } | null = null;

  constructor(
    private readonly budgetMs = HAND_OVER_BUDGET_MS,
    private readonly min = HAND_OVER_MIN,
  ) {}

  /** Whether part of the lists is still held back. */
  active(): boolean {
    return this.handing;
  }

  /**
   * Looks at the lists the canvas is about to draw: a list with many records never prepared among
   * those it would show (a document opened, a large paste) starts a hand-over from its beginning, and
   * its first slice is prepared at once. Returns whether a hand-over runs.
   */
  check(nodes: readonly N[], edges: readonly E[], p: HandOverPreparers<N, E>): boolean {
    // A list that only replaced a few records of the one looked at last (a drag, every frame) is
    // looked at through those: a record once prepared stays prepared.
    const changed = this.handing || !this.checked ? null : inPlaceChanges(this.checked.nodes, nodes);
    if (changed && this.checked) {
      let bound = this.checked.unprepared;
      for (const i of changed.at) if (!p.prepared(nodes[i]!)) bound++;
      if (bound < this.min) {
        this.checked = { nodes, unprepared: bound };
        return false;
      }
    }
    const shown = this.handing ? Math.min(this.nodeCount, nodes.length) : nodes.length;
    let unprepared = 0;
    for (let i = 0; i < shown && unprepared < this.min; i++) if (!p.prepared(nodes[i]!)) unprepared++;
    this.checked = { nodes, unprepared };
    if (unprepared >= this.min) {
      this.handing = true;
      this.nodeCount = 0;
      this.edgeCount = 0;
      this.step(nodes, edges, p);
    }
    return this.handing;
  }

  /** Prepares the next records within the frame's budget; returns whether the whole lists are handed. */
  step(nodes: readonly N[], edges: readonly E[], p: HandOverPreparers<N, E>): boolean {
    if (!this.handing) return true;
    const start = p.now();
    // At least one record a frame, so a slow machine still gets to the end.
    let first = true;
    while (this.nodeCount < nodes.length && (first || p.now() - start < this.budgetMs)) {
      p.prepareNode(nodes[this.nodeCount++]!);
      first = false;
    }
    while (
      this.nodeCount >= nodes.length &&
      this.edgeCount < edges.length &&
      (first || p.now() - start < this.budgetMs)
    ) {
      p.prepareEdge(edges[this.edgeCount++]!);
      first = false;
    }
    if (this.nodeCount >= nodes.length && this.edgeCount >= edges.length) this.handing = false;
    return !this.handing;
  }

  /** Prepares everything left at once: a user's press or key, or a save, acts on the whole drawing. */
  finish(nodes: readonly N[], edges: readonly E[], p: HandOverPreparers<N, E>): void {
    if (!this.handing) return;
    for (; this.nodeCount < nodes.length; this.nodeCount++) p.prepareNode(nodes[this.nodeCount]!);
    for (; this.edgeCount < edges.length; this.edgeCount++) p.prepareEdge(edges[this.edgeCount]!);
    this.handing = false;
  }

  /** The parts of the lists the canvas draws now: all of both once the hand-over is over. */
  shown<T, U>(nodes: readonly T[], edges: readonly U[]): { nodes: readonly T[]; edges: readonly U[] } {
    if (!this.handing) return { nodes, edges };
    return { nodes: nodes.slice(0, this.nodeCount), edges: edges.slice(0, this.edgeCount) };
  }
}
