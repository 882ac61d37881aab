// The overview map's arithmetic: which part of the diagram it shows and where each node lands on its
// bitmap. Plain functions, so the drawing is one pass over the records with no per-node elements.
import type { Box } from '../drawing/viewport';

/** The map's size on the page, in CSS pixels. */
export const MAP_WIDTH = 200;
export const MAP_HEIGHT = 150;
/** The margin around what the map shows, in map pixels. */
const MAP_MARGIN = 5;
/** A node without a colour of its own. */
export const MAP_NODE_COLOUR = '#eee';

/** What the map needs of a node: where it is, its size once known, and its colour. */
export interface MapNode {
  position: { x: number; y: number };
  measured?: { width?: number; height?: number };
  data?: unknown;
}

/** One node on the bitmap, in device pixels. */
export interface MapRect {
  x: number;
  y: number;
  width: number;
  height: number;
  colour: string;
}

/** The part of the diagram the map shows (its SVG view box) and flow units per map pixel. */
export interface MapFrame {
  x: number;
  y: number;
  width: number;
  height: number;
  scale: number;
}

const sized = (n: MapNode): n is MapNode & { measured: { width: number; height: number } } => {
  const w = n.measured?.width;
  const h = n.measured?.height;
  return typeof w === 'number' && typeof h === 'number' && w > 0 && h > 0 && Number.isFinite(w + h);
};

/** The node's fill on the map: its own colour, or the plain grey. */
export function mapColour(node: MapNode): string {
  const data = node.data;
  const colour = data !== null && typeof data === 'object' ? (data as { color?: unknown }).color : undefined;
  return typeof colour === 'string' && colour !== '' ? colour : MAP_NODE_COLOUR;
}

/** The box around every node of known size, or null when there is none. */
export function nodesBounds(nodes: readonly MapNode[]): Box | null {
  let x1 = Infinity;
  let y1 = Infinity;
  let x2 = -Infinity;
  let y2 = -Infinity;
  for (const n of nodes) {
    if (!sized(n) || !Number.isFinite(n.position.x + n.position.y)) continue;
    x1 = Math.min(x1, n.position.x);
    y1 = Math.min(y1, n.position.y);
    x2 = Math.max(x2, n.position.x + n.measured.width);
    y2 = Math.max(y2, n.position.y + n.measured.height);
  }
  return x1 > x2 ? null : { x: x1, y: y1, width: x2 - x1, height: y2 - y1 };
}

/**
 * The map shows the nodes and the view together, centred, with a margin: the larger of the two ratios
 * decides the scale, so nothing is cut off along the other side.
 */
export function mapFrame(nodes: Box | null, view: Box, width = MAP_WIDTH, height = MAP_HEIGHT): MapFrame {
  let shown = view;
  if (nodes) {
    const x = Math.min(nodes.x, view.x);
    const y = Math.min(nodes.y, view.y);
    shown = {
      x,
      y,
      width: Math.max(nodes.x + nodes.width, view.x + view.width) - x,
      height: Math.max(nodes.y + nodes.height, view.y + view.height) - y,
    };
  }
  const scale = Math.max(shown.width / width, shown.height / height);
  const offset = MAP_MARGIN * scale;
  return {
    x: shown.x - (scale * width - shown.width) / 2 - offset,
    y: shown.y - (scale * height - shown.height) / 2 - offset,
    width: scale * width + offset * 2,
    height: scale * height + offset * 2,
    scale,
  };
}

/**
 * Where each node of known size lands on a bitmap of `pixels` × `pixelsHigh` device pixels that shows
 * `frame`. Nodes without a size yet are left out, as they are not drawn on the canvas either.
 */
export function mapRects(nodes: readonly MapNode[], frame: MapFrame, pixels: number, pixelsHigh: number): MapRect[] {
  const kx = pixels / frame.width;
  const ky = pixelsHigh / frame.height;
  const rects: MapRect[] = [];
  for (const n of nodes) {
    if (!sized(n) || !Number.isFinite(n.position.x + n.position.y)) continue;
    // Whole device pixels, as crisp as the map's SVG was; a node never vanishes below one pixel.
    const x = Math.round((n.position.x - frame.x) * kx);
    const y = Math.round((n.position.y - frame.y) * ky);
    rects.push({
      x,
      y,
      width: Math.max(1, Math.round((n.position.x + n.measured.width - frame.x) * kx) - x),
      height: Math.max(1, Math.round((n.position.y + n.measured.height - frame.y) * ky) - y),
      colour: mapColour(n),
    });
  }
  return rects;
}

/** The corner radius of a node on the map, in flow units. */
export const MAP_NODE_RADIUS = 5;

/**
 * Draws the rectangles with corners of `radius` device pixels, one fill per run of one colour; returns
 * how many were drawn.
 */
export function paintMap(
  context: CanvasRenderingContext2D,
  rects: readonly MapRect[],
  pixels: number,
  pixelsHigh: number,
  radius = 0,
): number {
  context.clearRect(0, 0, pixels, pixelsHigh);
  return paintRects(context, rects, radius);
}

/** Draws the rectangles over what the bitmap holds (see `paintMap`); returns how many were drawn. */
export function paintRects(context: CanvasRenderingContext2D, rects: readonly MapRect[], radius = 0): number {
  const rounded = radius >= 0.5 && typeof context.roundRect === 'function';
  let run = 0;
  while (run < rects.length) {
    const colour = rects[run]!.colour;
    context.fillStyle = colour;
    context.beginPath();
    let i = run;
    for (; i < rects.length && rects[i]!.colour === colour; i++) {
      const r = rects[i]!;
      if (rounded) context.roundRect(r.x, r.y, r.width, r.height, Math.min(radius, r.width / 2, r.height / 2));
      else context.rect(r.x, r.y, r.width, r.height);
    }
    context.fill();
    run = i;
  }
  return rects.length;
}

/** Whether two frames show the same part of the diagram at the same scale. */
export function sameFrame(a: MapFrame, b: MapFrame): boolean {
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height && a.scale === b.scale;
}

/**
 * The places whose records differ between two lists of the same length (a drag moves a few nodes of
 * many), or null when the lengths differ or more than `most` differ.
 */
export function changedPlaces<T>(before: readonly T[], after: readonly T[], most: number): number[] | null {
  if (before.length !== after.length) return null;
  const places: number[] = [];
  for (let i = 0; i < after.length; i++) {
    if (before[i] === after[i]) continue;
    if (places.length >= most) return null;
    places.push(i);
  }
  return places;
}
