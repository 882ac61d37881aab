// Alignment guides while a node is dragged: its left edge, centre or right edge snaps to another
// node's left edge, centre or right edge within a few pixels (and the same for top, middle and
// bottom), and a thin line shows what it lines up with. Without a match the grid decides.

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

/**
 * The smallest shift within `distance` that puts one of `own` on one of the three lines of the span from
 * `start` of `size`, if any (no better than `best`). Runs for every other box on every move of a drag, so
 * it makes no arrays.
 */
function nearestShift(own: readonly number[], start: number, size: number, distance: number, best: number | null) {
  for (const a of own) {
    for (let i = 0; i < 3; i++) {
      const d = (i === 0 ? start : i === 1 ? start + size / 2 : start + size) - a;
      if (Math.abs(d) <= distance && (best === null || Math.abs(d) < Math.abs(best))) best = d;
    }
  }
  return best;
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
  let dx: number | null = null;
  let dy: number | null = null;
  const ownX = stops(moving.x, moving.width);
  const ownY = stops(moving.y, moving.height);
  for (const o of others) {
    dx = nearestShift(ownX, o.x, o.width, distance, dx);
    dy = nearestShift(ownY, o.y, o.height, distance, dy);
  }
  const x = dx === null ? snapGrid(moving.x) : moving.x + dx;
  const y = dy === null ? snapGrid(moving.y) : moving.y + dy;
  const placed = { ...moving, x, y };
  const lines: GuideLine[] = [];
  const near = (a: number, b: number) => Math.abs(a - b) < 0.01;
  // Every box the placed one lines up with gets a line spanning both.
  if (dx !== null) {
    for (const line of stops(x, moving.width)) {
      const with_ = others.filter((o) => stops(o.x, o.width).some((v) => near(v, line)));
      if (with_.length === 0) continue;
      const ys = [placed, ...with_].flatMap((b) => [b.y, b.y + b.height]);
      lines.push({ x: line, y1: Math.min(...ys), y2: Math.max(...ys) });
    }
  }
  if (dy !== null) {
    for (const line of stops(y, moving.height)) {
      const with_ = others.filter((o) => stops(o.y, o.height).some((v) => near(v, line)));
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
  private others: GuideBox[] = [];

  of(nodes: readonly GuidedNode[], id: string): { self: GuideBox | null; others: readonly GuideBox[] } {
    const index = nodes.findIndex((n) => n.id === id);
    if (index < 0) return { self: null, others: [] };
    if (!this.keeps(nodes, id)) {
      this.others = nodes.filter((n) => n.id !== id && n.measured).map(boxOf);
      this.id = id;
    }
    this.list = nodes;
    return { self: boxOf(nodes[index]!), others: this.others };
  }

  private keeps(nodes: readonly GuidedNode[], id: string): boolean {
    const before = this.list;
    if (!before || this.id !== id || before.length !== nodes.length) return false;
    for (let i = 0; i < nodes.length; i++) {
      if (nodes[i] !== before[i] && (nodes[i]!.id !== id || before[i]!.id !== id)) return false;
    }
    return true;
  }
}
