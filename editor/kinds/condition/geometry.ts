// The condition's diamond: its text, its size for that text, its outline within the node's box and the
// selection ring around it.
import { lineWidth, wrapText, type TextEnv, type TextFont } from '../../drawing/textLayout';
import { nonEmpty } from '../../drawing/looks';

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

/** The diamond at its smallest; it only grows, in these proportions. */
export const DIAMOND_BASE = { width: 140, height: 80 };
export const DIAMOND_FONT: TextFont = { size: 12, weight: 600 };
export const DIAMOND_LINE_HEIGHT = 14.4;
/** Width of the text block in the 140 × 80 diamond. */
const BASE_TEXT_WIDTH = 80;
/**
 * Height the text block may take in the 140 × 80 diamond: a box of 80 × this, centred, has its corners
 * on the outline (80/2 ÷ 70 + h/2 ÷ 40 = 1).
 */
const BASE_TEXT_HEIGHT = (80 * 3) / 7;
/** Growth steps of 7 × 4 px keep the proportions in whole pixels. */
const STEP = { width: 7, height: 4 };
const MAX_STEPS = 2000;

export interface ConditionShape {
  width: number;
  height: number;
  lines: string[];
}

/**
 * The condition's size and text lines: the smallest diamond (140 × 80 or larger in the same proportions)
 * whose inner box holds the label wrapped to that box's width. The canvas and the export both use it.
 */
export function conditionShape(label: string, env: Pick<TextEnv, 'measure' | 'letterSpacing'>): ConditionShape {
  let lines: string[] = [];
  for (let n = 0; n <= MAX_STEPS; n++) {
    const k = 1 + n / 20;
    const textWidth = BASE_TEXT_WIDTH * k;
    lines = wrapText(label, textWidth, DIAMOND_FONT, env);
    const widest = Math.max(...lines.map((line) => lineWidth(line, DIAMOND_FONT, env)));
    if (lines.length * DIAMOND_LINE_HEIGHT <= BASE_TEXT_HEIGHT * k + 0.01 && widest <= textWidth + 0.01) {
      return { width: DIAMOND_BASE.width + STEP.width * n, height: DIAMOND_BASE.height + STEP.height * n, lines };
    }
  }
  return {
    width: DIAMOND_BASE.width + STEP.width * MAX_STEPS,
    height: DIAMOND_BASE.height + STEP.height * MAX_STEPS,
    lines,
  };
}

export const CONDITION_FALLBACK_TEXT = 'Condition';

/** The label as drawn: the fallback text when it is empty or missing. */
export function conditionText(label: unknown): string {
  return nonEmpty(label) ? label : CONDITION_FALLBACK_TEXT;
}
