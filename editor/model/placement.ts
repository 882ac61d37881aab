// Where new nodes go: a free spot near a wanted point, and where a paste lands. Plain arithmetic on
// boxes, so creation buttons, "…Here" entries, paste and keyboard growth all place nodes the same way.

export interface Point {
  x: number;
  y: number;
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The canvas's grid and the step by which a taken spot is left, down and right. */
export const PLACEMENT_STEP = 20;
/** Steps tried before giving up and taking the last spot tried (a canvas that full is rare). */
const MAX_TRIES = 500;

/** Whether two boxes share any area (touching edges do not count). */
export function overlaps(a: Box, b: Box): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/** The point on a grid of `step` nearest to `p`. */
export function snapPoint(p: Point, step = PLACEMENT_STEP): Point {
  // `+ 0` turns a rounded -0 into 0.
  return { x: Math.round(p.x / step) * step + 0, y: Math.round(p.y / step) * step + 0 };
}

/**
 * The top-left corner for a box of `size` centred on `centre`, snapped to the grid, then moved down and
 * right by `step` until it overlaps none of `taken`.
 */
export function freeSpot(
  centre: Point,
  size: { width: number; height: number },
  taken: readonly Box[],
  step = PLACEMENT_STEP,
): Point {
  let at = snapPoint({ x: centre.x - size.width / 2, y: centre.y - size.height / 2 }, step);
  for (let i = 0; i < MAX_TRIES; i++) {
    const box = { ...at, ...size };
    if (!taken.some((t) => overlaps(box, t))) return at;
    at = { x: at.x + step, y: at.y + step };
  }
  return at;
}

/** The top-left corner that centres a box of `size` on `point`, snapped to the grid. */
export function centredAt(point: Point, size: { width: number; height: number }, step = PLACEMENT_STEP): Point {
  return snapPoint({ x: point.x - size.width / 2, y: point.y - size.height / 2 }, step);
}

/**
 * How far to move copied nodes (their boxes `group`): centred on `target` when given (the pointer),
 * otherwise `start` from where they were; then on by `step` down and right while any copy would land exactly on the
 * corner of a node in `existing` (the originals, earlier pastes), so copies never stack exactly.
 */
export function pasteOffset(
  group: readonly Box[],
  target: Point | null,
  existing: readonly Point[],
  step = PLACEMENT_STEP,
  start: Point = { x: 0, y: 0 },
): Point {
  if (group.length === 0) return start;
  const left = Math.min(...group.map((b) => b.x));
  const top = Math.min(...group.map((b) => b.y));
  const right = Math.max(...group.map((b) => b.x + b.width));
  const bottom = Math.max(...group.map((b) => b.y + b.height));
  let d = target
    ? (() => {
        const at = centredAt(target, { width: right - left, height: bottom - top }, step);
        return { x: at.x - left, y: at.y - top };
      })()
    : start;
  const corners = new Set(existing.map((p) => `${p.x},${p.y}`));
  const stacks = (o: Point) => group.some((b) => corners.has(`${b.x + o.x},${b.y + o.y}`));
  for (let i = 0; i < MAX_TRIES && stacks(d); i++) d = { x: d.x + step, y: d.y + step };
  return d;
}
