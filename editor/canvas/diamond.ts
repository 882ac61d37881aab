// The condition's diamond: its outline within the node's box and the selection ring around it.

/** Stroke width of the diamond's outline. */
export const DIAMOND_STROKE = 1.5;
/** The selection ring: this wide, this far outside the outer edge of a shape's outline. */
export const RING_WIDTH = 2;
export const RING_GAP = 3;
export const RING_COLOUR = '#3b82f6';

/** The outline's corners (top, right, bottom, left), 2 px inside the box so the stroke fits. */
export function diamondPoints(width: number, height: number): [number, number][] {
  return [
    [width / 2, 2],
    [width - 2, height / 2],
    [width / 2, height - 2],
    [2, height / 2],
  ];
}

/**
 * The ring's path: the outline moved outward, side by side, so the ring's inner edge stands RING_GAP
 * outside the outline's outer edge everywhere along it.
 */
export function diamondRingPoints(width: number, height: number): [number, number][] {
  const a = width / 2 - 2;
  const b = height / 2 - 2;
  const d = DIAMOND_STROKE / 2 + RING_GAP + RING_WIDTH / 2;
  const side = Math.hypot(a, b);
  const ra = a + (d * side) / b;
  const rb = b + (d * side) / a;
  const cx = width / 2;
  const cy = height / 2;
  return [
    [cx, cy - rb],
    [cx + ra, cy],
    [cx, cy + rb],
    [cx - ra, cy],
  ];
}

export function pointsText(points: readonly [number, number][]): string {
  return points.map(([x, y]) => `${x},${y}`).join(' ');
}
