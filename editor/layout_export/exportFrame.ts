// The picture an export draws: the fitted canvas area, or, when the fitted view cannot hold the whole
// diagram, the diagram's bounding box at the smallest zoom with the margin the fit leaves around it.
import { MIN_ZOOM, type Box, type Viewport } from '../canvas/viewport';

export interface ExportFrame {
  width: number;
  height: number;
  viewport: Viewport;
  /** The canvas area the picture was taken from, when the picture is larger than it. */
  area?: { width: number; height: number };
}

/** The fit's margin on each side of an area of `size` pixels. */
export function fitMargin(size: number, padding: number): number {
  return Math.floor((size - size / (1 + padding)) / 2);
}

/**
 * `null` when the fitted view holds the whole diagram (the picture is then the canvas area as it stands);
 * otherwise the whole diagram at zoom 0.5 with the fit's margins, in whole pixels.
 */
export function wholeDiagramFrame(
  area: { width: number; height: number },
  bounds: Box | null,
  padding = 0.1,
): ExportFrame | null {
  if (!bounds) return null;
  const mx = fitMargin(area.width, padding);
  const my = fitMargin(area.height, padding);
  const slack = 1e-6;
  const fits =
    bounds.width * MIN_ZOOM <= area.width - 2 * mx + slack && bounds.height * MIN_ZOOM <= area.height - 2 * my + slack;
  if (fits) return null;
  return {
    width: Math.ceil(bounds.width * MIN_ZOOM + 2 * mx - slack),
    height: Math.ceil(bounds.height * MIN_ZOOM + 2 * my - slack),
    viewport: { x: mx - bounds.x * MIN_ZOOM, y: my - bounds.y * MIN_ZOOM, zoom: MIN_ZOOM },
    area: { width: area.width, height: area.height },
  };
}
