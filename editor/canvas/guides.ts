// Alignment guides while a node is dragged: its left edge, centre or right edge snaps to another
// node's left edge, centre or right edge within a few pixels (and the same for top, middle and
// bottom), and a thin line shows what it lines up with. Without a match the grid decides.
import { inPlaceChanges } from '../model/diagram';

export interface GuideBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A guide line in canvas coordinates: vertical (`x` fixed) or horizontal (`y` fixed). */
export type GuideLine = { x: number; y1: number; y2: number } | { y: number; x1: number; x2: number };

export const GUIDE_DISTANCE = 6;
export const GRID = 20;

export interface GuidedPosition {
  x: number;
  y: number;
  lines: GuideLine[];
}

// The three lines of a box along one axis: start edge, centre, end edge.
const stops = (start: number, size: number) => [start, start + size / 2, start + size];

/** Width of the slots the lines are kept in: a look-up reads the two or three slots around a value. */
const SLOT = 16;

/**
 * The three lines of every box along one axis, by slot of `SLOT` px: each slot holds its lines in the
 * order of the boxes, as triples of value, box index and which line (0 start, 1 centre, 2 end).
 */
type AxisStops = Map<number, number[]>;

function axisStops(others: readonly GuideBox[], start: (b: GuideBox) => number, size: (b: GuideBox) => number) {
  const slots: AxisStops = new Map();
  others.forEach((o, b) =>
    stops(start(o), size(o)).forEach((v, l) => {
      // A line that is not a number lines up with nothing.
      if (!Number.isFinite(v)) return;
      const key = Math.floor(v / SLOT);
      const slot = slots.get(key);
      if (slot) slot.push(v, b, l);
      else slots.set(key, [v, b, l]);
    }),
  );
  return slots;
}

/** Calls `visit` with the value, box and line of every line in the slots that cover `from` to `to`. */
function eachLine(axis: AxisStops, from: number, to: number, visit: (v: number, box: number, line: number) => void) {
  // Nothing lines up with a place that is not a finite number (and its slots could not be counted).
  if (!Number.isFinite(from) || !Number.isFinite(to)) return;
  // A slot more on each side: the exact test is on the difference, as a scan of the boxes makes it.
  for (let key = Math.floor(from / SLOT) - 1; key <= Math.floor(to / SLOT) + 1; key++) {
    const slot = axis.get(key);
    if (!slot) continue;
    for (let i = 0; i < slot.length; i += 3) visit(slot[i]!, slot[i + 1]!, slot[i + 2]!);
  }
}

/**
 * The other boxes' lines by slots along each axis, so a move of a drag looks only at the lines near the
 * dragged box instead of at every box. Kept per list of boxes (one for the whole drag).
 */
interface GuideIndex {
  x: AxisStops;
  y: AxisStops;
}

const indexes = new WeakMap<readonly GuideBox[], GuideIndex>();

function indexOf(others: readonly GuideBox[]): GuideIndex {
  let index = indexes.get(others);
  if (!index) {
    index = {
      x: axisStops(
        others,
        (b) => b.x,
        (b) => b.width,
      ),
      y: axisStops(
        others,
        (b) => b.y,
        (b) => b.height,
      ),
    };
    indexes.set(others, index);
  }
  return index;
}

/**
 * The smallest shift within `distance` that puts one of `own` on a line of another box, or null. Of shifts
 * of the same size the first in the order of the boxes, then of `own`, then of the lines wins, as a scan of
 * every box in list order would find it.
 */
function nearestShift(own: readonly number[], axis: AxisStops, distance: number): number | null {
  let best: number | null = null;
  let rank = Infinity;
  own.forEach((a, k) =>
    eachLine(axis, a - distance, a + distance, (v, box, line) => {
      const d = v - a;
      if (Math.abs(d) > distance) return;
      const r = (box * own.length + k) * 3 + line;
      if (best === null || Math.abs(d) < Math.abs(best) || (Math.abs(d) === Math.abs(best) && r < rank)) {
        best = d;
        rank = r;
      }
    }),
  );
  return best;
}

/** The boxes with a line within 0.01 of `v`, in list order. */
function boxesOn(axis: AxisStops, others: readonly GuideBox[], v: number): GuideBox[] {
  const found = new Set<number>();
  eachLine(axis, v, v, (w, box) => {
    if (Math.abs(w - v) < 0.01) found.add(box);
  });
  return [...found].sort((a, b) => a - b).map((b) => others[b]!);
}

const snapGrid = (v: number) => Math.round(v / GRID) * GRID;

/**
 * Where the dragged box goes: on each axis to the nearest alignment with another box within
 * `distance`, otherwise to the grid; with the guide lines of the alignments found.
 */
export function guidedPosition(
  moving: GuideBox,
  others: readonly GuideBox[],
  distance = GUIDE_DISTANCE,
): GuidedPosition {
  const index = indexOf(others);
  const dx = nearestShift(stops(moving.x, moving.width), index.x, distance);
  const dy = nearestShift(stops(moving.y, moving.height), index.y, distance);
  const x = dx === null ? snapGrid(moving.x) : moving.x + dx;
  const y = dy === null ? snapGrid(moving.y) : moving.y + dy;
  const placed = { ...moving, x, y };
  const lines: GuideLine[] = [];
  // Every box the placed one lines up with gets a line spanning both.
  if (dx !== null) {
    for (const line of stops(x, moving.width)) {
      const with_ = boxesOn(index.x, others, line);
      if (with_.length === 0) continue;
      const ys = [placed, ...with_].flatMap((b) => [b.y, b.y + b.height]);
      lines.push({ x: line, y1: Math.min(...ys), y2: Math.max(...ys) });
    }
  }
  if (dy !== null) {
    for (const line of stops(y, moving.height)) {
      const with_ = boxesOn(index.y, others, line);
      if (with_.length === 0) continue;
      const xs = [placed, ...with_].flatMap((b) => [b.x, b.x + b.width]);
      lines.push({ y: line, x1: Math.min(...xs), x2: Math.max(...xs) });
    }
  }
  return { x, y, lines };
}

/** Without guides (Alt held): the grid alone. */
export function gridPosition(moving: GuideBox): GuidedPosition {
  return { x: snapGrid(moving.x), y: snapGrid(moving.y), lines: [] };
}

interface GuidedNode {
  id: string;
  position: { x: number; y: number };
  measured?: { width?: number; height?: number };
}

const boxOf = (n: GuidedNode): GuideBox => ({
  x: n.position.x,
  y: n.position.y,
  width: n.measured?.width ?? 0,
  height: n.measured?.height ?? 0,
});

/**
 * The boxes a dragged node lines up with: every other measured node. A drag reports a new list on every
 * move in which only the dragged node changed, so the boxes are kept while that holds.
 */
export class GuideBoxes {
  private list: readonly GuidedNode[] | null = null;
  private id: string | null = null;
  /** Where the dragged node stood in the list last asked about. */
  private place = -1;
  private others: GuideBox[] = [];

  of(nodes: readonly GuidedNode[], id: string): { self: GuideBox | null; others: readonly GuideBox[] } {
    const kept = this.id === id && nodes[this.place]?.id === id;
    const index = kept ? this.place : nodes.findIndex((n) => n.id === id);
    if (index < 0) return { self: null, others: [] };
    if (!this.keeps(nodes, id, index)) {
      this.others = nodes.filter((n) => n.id !== id && n.measured).map(boxOf);
      this.id = id;
    }
    this.list = nodes;
    this.place = index;
    return { self: boxOf(nodes[index]!), others: this.others };
  }

  private keeps(nodes: readonly GuidedNode[], id: string, index: number): boolean {
    const before = this.list;
    if (!before || this.id !== id || before.length !== nodes.length) return false;
    // The list came from the one before by replacing records in their places: only those need a look.
    const changed = inPlaceChanges(before, nodes);
    if (changed) return changed.at.every((i) => i === index);
    for (let i = 0; i < nodes.length; i++) {
      if (nodes[i] !== before[i] && (nodes[i]!.id !== id || before[i]!.id !== id)) return false;
    }
    return true;
  }
}
