// Bounding boxes of drawn geometry: points, boxes and SVG path text (the absolute M, L, C and Q commands
// the drawings write), with the exact extremes of curves rather than their control points.
import { isRecord } from '../model/records';
import type { Point } from './geometry';
import type { Box } from './viewport';

/** A growing bounding box; `box()` is null until something was added. */
export class BoundsBuilder {
  private x1 = Infinity;
  private y1 = Infinity;
  private x2 = -Infinity;
  private y2 = -Infinity;

  addPoint(x: number, y: number, pad = 0): this {
    if (!Number.isFinite(x) || !Number.isFinite(y)) return this;
    this.x1 = Math.min(this.x1, x - pad);
    this.y1 = Math.min(this.y1, y - pad);
    this.x2 = Math.max(this.x2, x + pad);
    this.y2 = Math.max(this.y2, y + pad);
    return this;
  }

  addBox(box: Box | null | undefined, pad = 0): this {
    if (!box) return this;
    this.addPoint(box.x - pad, box.y - pad);
    return this.addPoint(box.x + box.width + pad, box.y + box.height + pad);
  }

  addPoints(points: readonly Point[], pad = 0): this {
    for (const p of points) this.addPoint(p.x, p.y, pad);
    return this;
  }

  box(): Box | null {
    if (this.x1 > this.x2) return null;
    return { x: this.x1, y: this.y1, width: this.x2 - this.x1, height: this.y2 - this.y1 };
  }
}

/** Parameters in (0, 1) where a cubic (or, with d undefined, quadratic) coordinate has its extremes. */
function extremes(a: number, b: number, c: number, d?: number): number[] {
  const roots: number[] = [];
  const inside = (t: number) => t > 0 && t < 1 && roots.push(t);
  if (d === undefined) {
    // Quadratic a, b, c: derivative 2(1-t)(b-a) + 2t(c-b) = 0.
    const den = a - 2 * b + c;
    if (den !== 0) inside((a - b) / den);
    return roots;
  }
  // Cubic: derivative is the quadratic q2 t² + q1 t + q0.
  const q2 = -a + 3 * b - 3 * c + d;
  const q1 = 2 * (a - 2 * b + c);
  const q0 = b - a;
  if (Math.abs(q2) < 1e-12) {
    if (q1 !== 0) inside(-q0 / q1);
    return roots;
  }
  const disc = q1 * q1 - 4 * q2 * q0;
  if (disc < 0) return roots;
  const s = Math.sqrt(disc);
  inside((-q1 + s) / (2 * q2));
  inside((-q1 - s) / (2 * q2));
  return roots;
}

function cubicAt(a: number, b: number, c: number, d: number, t: number): number {
  const u = 1 - t;
  return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

function quadAt(a: number, b: number, c: number, t: number): number {
  const u = 1 - t;
  return u * u * a + 2 * u * t * b + t * t * c;
}

/**
 * Adds the exact extent of an SVG path of absolute M, L, C and Q commands to `into` (other commands are
 * taken by their end points). `pad` is added on every side (half the stroke width).
 */
export function addPathBounds(into: BoundsBuilder, d: string, pad = 0): BoundsBuilder {
  const tokens = d.match(/[A-Za-z]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/g) ?? [];
  let command = 'M';
  let current: Point = { x: 0, y: 0 };
  let i = 0;
  const num = () => Number(tokens[i++]);
  while (i < tokens.length) {
    if (/[A-Za-z]/.test(tokens[i])) command = tokens[i++];
    if (i >= tokens.length) break;
    if (command === 'C') {
      const [x1, y1, x2, y2, x, y] = [num(), num(), num(), num(), num(), num()];
      for (const t of [...extremes(current.x, x1, x2, x), ...extremes(current.y, y1, y2, y)])
        into.addPoint(cubicAt(current.x, x1, x2, x, t), cubicAt(current.y, y1, y2, y, t), pad);
      current = { x, y };
    } else if (command === 'Q') {
      const [x1, y1, x, y] = [num(), num(), num(), num()];
      for (const t of [...extremes(current.x, x1, x), ...extremes(current.y, y1, y)])
        into.addPoint(quadAt(current.x, x1, x, t), quadAt(current.y, y1, y, t), pad);
      current = { x, y };
    } else if (/[MLT]/.test(command)) {
      current = { x: num(), y: num() };
    } else if (command === 'H') {
      current = { x: num(), y: current.y };
    } else if (command === 'V') {
      current = { x: current.x, y: num() };
    } else if (command === 'Z' || command === 'z') {
      continue;
    } else {
      // Anything else (relative or arc commands) is not written by the drawings; skip its number.
      i++;
      continue;
    }
    into.addPoint(current.x, current.y, pad);
  }
  return into;
}

/** A `measured` record the canvas can take as the node's known size. */
export function validSize(value: unknown): value is { width: number; height: number } {
  if (!isRecord(value)) return false;
  const { width, height } = value;
  return (
    typeof width === 'number' && typeof height === 'number' && width > 0 && height > 0 && width < 1e7 && height < 1e7
  );
}
