// Viewport arithmetic of the canvas: zoom limits and fitting the view to the diagram.

export const MIN_ZOOM = 0.5;
export const MAX_ZOOM = 2;

export interface Viewport {
  x: number;
  y: number;
  zoom: number;
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface MeasuredItem {
  position: { x: number; y: number };
  measured?: { width?: number; height?: number };
  hidden?: boolean;
}

export function clampZoom(zoom: number): number {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
}

/** A width or height of 0 counts as 500. */
export function areaSize(width: number, height: number): { width: number; height: number } {
  return { width: width || 500, height: height || 500 };
}

/** Bounding box of the measured, visible nodes, or null when there are none. */
export function measuredBounds(nodes: readonly MeasuredItem[]): Box | null {
  let box: { x1: number; y1: number; x2: number; y2: number } | null = null;
  for (const node of nodes) {
    const w = node.measured?.width;
    const h = node.measured?.height;
    if (node.hidden || w === undefined || h === undefined) continue;
    const { x, y } = node.position;
    box = box
      ? { x1: Math.min(box.x1, x), y1: Math.min(box.y1, y), x2: Math.max(box.x2, x + w), y2: Math.max(box.y2, y + h) }
      : { x1: x, y1: y, x2: x + w, y2: y + h };
  }
  return box && { x: box.x1, y: box.y1, width: box.x2 - box.x1, height: box.y2 - box.y1 };
}

/** The viewport that centres `bounds` in a W × H area, leaving margins of the padding fraction. */
export function fitViewport(bounds: Box, width: number, height: number, padding = 0.1): Viewport {
  const mx = Math.floor((width - width / (1 + padding)) / 2);
  const my = Math.floor((height - height / (1 + padding)) / 2);
  // A box of no extent fits at any zoom; the upper limit then applies.
  const zx = bounds.width > 0 ? (width - 2 * mx) / bounds.width : Infinity;
  const zy = bounds.height > 0 ? (height - 2 * my) / bounds.height : Infinity;
  const zoom = clampZoom(Math.min(zx, zy));
  return {
    x: width / 2 - (bounds.x + bounds.width / 2) * zoom,
    y: height / 2 - (bounds.y + bounds.height / 2) * zoom,
    zoom,
  };
}
