// The background pattern: one square cell repeated under the diagram, following the viewport.
import type { Viewport } from '../drawing/viewport';

export interface PatternCell {
  /** Side of the square cell in screen pixels. */
  cell: number;
  /** Where the grid of cells is anchored, before the shift. */
  originX: number;
  originY: number;
  /** Every cell is moved left and up by this many screen pixels. */
  shift: number;
  colour: string;
  /** A dot: centre and radius inside the cell. */
  dot?: { cx: number; cy: number; r: number };
  /** Lines or crosses: an SVG path inside the cell, drawn 1 px wide. */
  path?: string;
}

/** The pattern for the settings and viewport, or null when no pattern is drawn. */
export function patternCell(variant: unknown, gap: number, size: number, viewport: Viewport): PatternCell | null {
  if (variant !== 'dots' && variant !== 'lines' && variant !== 'cross') return null;
  const z = viewport.zoom;
  const cell = gap * z || 1;
  const s = size || (variant === 'cross' ? 6 : 1);
  const mark = s * z;
  const d = variant === 'cross' ? mark : cell;
  const base = { cell, originX: viewport.x % cell, originY: viewport.y % cell, shift: 1 + d / 2 };
  switch (variant) {
    case 'dots':
      return { ...base, colour: '#91919a', dot: { cx: mark / 2, cy: mark / 2, r: mark / 2 } };
    case 'lines':
      return { ...base, colour: '#eee', path: `M${cell / 2} 0 V${cell} M0 ${cell / 2} H${cell}` };
    case 'cross':
      return { ...base, colour: '#e2e2e2', path: `M${mark / 2} 0 V${mark} M0 ${mark / 2} H${mark}` };
  }
}
