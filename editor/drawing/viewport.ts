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

/** The first node a reader meets: the topmost measured, visible one, the leftmost of those level with it. */
export function firstInReading(nodes: readonly MeasuredItem[]): Box | null {
  let first: Box | null = null;
  for (const node of nodes) {
    const w = node.measured?.width;
    const h = node.measured?.height;
    if (node.hidden || w === undefined || h === undefined) continue;
    const { x, y } = node.position;
    if (!first || y < first.y || (y === first.y && x < first.x)) first = { x, y, width: w, height: h };
  }
  return first;
}

/**
 * The viewport that centres `bounds` in a W × H area, leaving margins of the padding fraction. A chart too
 * large for the lowest zoom would show the middle of its box, often empty space between branches; given
 * `start` (see `firstInReading`), an axis that does not fit shows the chart from that node instead: its
 * top at the margin, its middle across.
 */
export function fitViewport(bounds: Box, width: number, height: number, padding = 0.1, start?: Box | null): Viewport {
  const mx = Math.floor((width - width / (1 + padding)) / 2);
  const my = Math.floor((height - height / (1 + padding)) / 2);
  // A box of no extent fits at any zoom; the upper limit then applies.
  const zx = bounds.width > 0 ? (width - 2 * mx) / bounds.width : Infinity;
  const zy = bounds.height > 0 ? (height - 2 * my) / bounds.height : Infinity;
  const zoom = clampZoom(Math.min(zx, zy));
  const wide = start && zx < zoom;
  const tall = start && zy < zoom;
  return {
    x: width / 2 - (wide ? start.x + start.width / 2 : bounds.x + bounds.width / 2) * zoom,
    y: tall ? my - start.y * zoom : height / 2 - (bounds.y + bounds.height / 2) * zoom,
    zoom,
  };
}

/** Space kept between the chart and an overlay it is fitted beside. */
export const OVERLAY_GAP = 8;

/** Part of the canvas area (in its own pixels) left free of the overlays. */
interface FreeRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * The viewport that fits `bounds` into the W × H area with the floating overlays' boxes (area pixels) kept
 * clear. Each overlay takes away the band or the column it sits in, whichever leaves the larger zoom for
 * this chart; the bounds are then fitted into what is left as `fitViewport` fits them into the whole area.
 */
export function fitViewportAvoiding(
  bounds: Box,
  width: number,
  height: number,
  padding: number,
  overlays: readonly Box[],
  start?: Box | null,
): Viewport {
  const inside = overlays.filter(
    (o) => o.width > 0 && o.height > 0 && o.x < width && o.y < height && o.x + o.width > 0 && o.y + o.height > 0,
  );
  let best: { rect: FreeRect; zoom: number } | null = null;
  // Every overlay is cut away either across (a band at the top or bottom) or along (a column at a side).
  for (let choice = 0; choice < 1 << inside.length; choice++) {
    const rect: FreeRect = { left: 0, top: 0, right: width, bottom: height };
    inside.forEach((o, i) => {
      const nearTop = o.y + o.height / 2 < height / 2;
      const nearLeft = o.x + o.width / 2 < width / 2;
      if (choice & (1 << i)) {
        if (nearTop) rect.top = Math.max(rect.top, o.y + o.height + OVERLAY_GAP);
        else rect.bottom = Math.min(rect.bottom, o.y - OVERLAY_GAP);
      } else if (nearLeft) rect.left = Math.max(rect.left, o.x + o.width + OVERLAY_GAP);
      else rect.right = Math.min(rect.right, o.x - OVERLAY_GAP);
    });
    const w = rect.right - rect.left;
    const h = rect.bottom - rect.top;
    if (w < 50 || h < 50) continue;
    const zoom = fitViewport(bounds, w, h, padding, start).zoom;
    if (!best || zoom > best.zoom + 1e-9) best = { rect, zoom };
  }
  if (!best) return fitViewport(bounds, width, height, padding, start);
  const { rect } = best;
  const view = fitViewport(bounds, rect.right - rect.left, rect.bottom - rect.top, padding, start);
  return { x: view.x + rect.left, y: view.y + rect.top, zoom: view.zoom };
}

/** Whether any of the boxes (canvas coordinates) shows in the W × H area under `viewport`. */
export function anyInView(boxes: Iterable<Box>, viewport: Viewport, width: number, height: number): boolean {
  const x1 = -viewport.x / viewport.zoom;
  const y1 = -viewport.y / viewport.zoom;
  const x2 = x1 + width / viewport.zoom;
  const y2 = y1 + height / viewport.zoom;
  for (const b of boxes) if (b.x < x2 && b.x + b.width > x1 && b.y < y2 && b.y + b.height > y1) return true;
  return false;
}
