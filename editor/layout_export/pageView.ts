// The page side of the export: fitting the view, hiding the floating overlays, finding the diagram
// layer, measuring text with the page's fonts and rasterising the picture.
import type { CanvasViewHandle } from '../drawing/port';
import type { Viewport } from '../drawing/viewport';
import { drawPngCreditLine } from './creditLine';
import type { PreparedView } from './imageExport';
import type { TextEnv } from '../drawing/textLayout';
import { bandOfSvg, encodePngInBands } from './pngBands';

export const OVERLAY_SELECTORS = [
  '.plotmarch-toolbar',
  '.plotmarch-zoom-controls',
  '.plotmarch-minimap',
  '.react-flow__panel',
  '.react-flow__controls',
  '.react-flow__minimap',
];

/** Hides the overlays and gives back their removal; see `overlayHider`. */
export type HideOverlays = () => () => void;

/**
 * Hides the overlays without moving anything (they keep their place). Nested calls of one hider share
 * one hiding, so overlapping exports cannot leave the overlays hidden for good. One hider per editor.
 */
export function overlayHider(root: ParentNode = document): HideOverlays {
  let depth = 0;
  let hiddenItems: { el: HTMLElement | SVGElement; value: string; priority: string }[] = [];
  return () => {
    if (depth++ === 0) {
      hiddenItems = [];
      for (const el of root.querySelectorAll<HTMLElement | SVGElement>(OVERLAY_SELECTORS.join(','))) {
        hiddenItems.push({
          el,
          value: el.style.getPropertyValue('visibility'),
          priority: el.style.getPropertyPriority('visibility'),
        });
        el.style.setProperty('visibility', 'hidden', 'important');
      }
    }
    let done = false;
    return () => {
      if (done) return;
      done = true;
      if (--depth > 0) return;
      for (const { el, value, priority } of hiddenItems) {
        if (value) el.style.setProperty('visibility', value, priority);
        else el.style.removeProperty('visibility');
      }
      hiddenItems = [];
    };
  };
}

/** Resolves after the next frame has been drawn, or after 100 ms where frames do not come. */
function afterFrame(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 100);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(timer);
        resolve();
      }),
    );
  });
}

export interface PageLayer {
  width: number;
  height: number;
  viewport: Viewport;
}

/** The transform of the canvas's viewport element, "translate(Xpx, Ypx) scale(Z)". */
export function parseViewportTransform(transform: string): Viewport | null {
  const match = /translate\(\s*(-?[\d.e+-]+)px\s*,\s*(-?[\d.e+-]+)px\s*\)\s*scale\(\s*([\d.e+-]+)\s*\)/.exec(transform);
  if (!match) return null;
  const [x, y, zoom] = [Number(match[1]), Number(match[2]), Number(match[3])];
  return [x, y, zoom].every(Number.isFinite) ? { x, y, zoom } : null;
}

function findLayer(handle: CanvasViewHandle | null): PageLayer | null {
  const viewportEl = document.querySelector<HTMLElement>('.react-flow__viewport');
  if (!viewportEl) return null;
  const area = handle?.getElement?.() ?? viewportEl.closest<HTMLElement>('.react-flow');
  if (!area) return null;
  const viewport = handle?.getViewport() ?? parseViewportTransform(viewportEl.style.transform);
  if (!viewport) return null;
  return { width: area.offsetWidth, height: area.offsetHeight, viewport };
}

/**
 * Fit with padding 0.1 at once, wait until it is drawn, hide the overlays and find the layer: the canvas
 * area under its view, which an empty chart's picture is.
 */
export async function prepareExportView(
  handle: CanvasViewHandle | null,
  hideOverlays: HideOverlays,
): Promise<PreparedView<PageLayer>> {
  if (handle) {
    await handle.fitView({ padding: 0.1, duration: 0 });
    await afterFrame();
  }
  const restore = hideOverlays();
  try {
    const layer = findLayer(handle);
    return { layer, restore };
  } catch (error) {
    restore();
    throw error;
  }
}

/** Text metrics and defaults of the page, read from a drawn node label where there is one. */
export function pageTextEnv(): TextEnv {
  const sample = document.querySelector('.plotmarch-rect .plotmarch-node-text') ?? document.body;
  const style = getComputedStyle(sample);
  const body = getComputedStyle(document.body);
  const family = style.fontFamily || body.fontFamily || 'sans-serif';
  const letterSpacing = Number.parseFloat(style.letterSpacing) || 0;
  const lineHeight = Number.parseFloat(style.lineHeight) || Number.parseFloat(body.lineHeight) || 26.1;
  const ctx = document.createElement('canvas').getContext('2d');
  let currentFont = '';
  const setFont = (size: number, weight: number) => {
    const font = `${weight} ${size}px ${family}`;
    if (ctx && font !== currentFont) ctx.font = currentFont = font;
  };
  const extents = new Map<string, { ascent: number; descent: number }>();
  return {
    family,
    letterSpacing,
    lineHeight,
    measure: {
      width(text, font) {
        if (!ctx) return [...text].length * font.size * 0.55;
        setFont(font.size, font.weight);
        return ctx.measureText(text).width;
      },
      extent(font) {
        const key = `${font.weight} ${font.size}`;
        let extent = extents.get(key);
        if (!extent) {
          extent = { ascent: font.size * 0.93, descent: font.size * 0.24 };
          if (ctx) {
            setFont(font.size, font.weight);
            const m = ctx.measureText('Hg');
            if (Number.isFinite(m.fontBoundingBoxAscent) && Number.isFinite(m.fontBoundingBoxDescent)) {
              extent = { ascent: m.fontBoundingBoxAscent, descent: m.fontBoundingBoxDescent };
            }
          }
          extents.set(key, extent);
        }
        return extent;
      },
    },
  };
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('The picture could not be drawn'));
    img.src = url;
  });
}

/** The Base64 text of a blob, read away from the page's thread. */
function base64Of(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = typeof reader.result === 'string' ? reader.result : '';
      const comma = url.indexOf(',');
      if (!url.startsWith('data:image/png') || comma < 0) reject(new Error('The bitmap could not be encoded as PNG'));
      else resolve(url.slice(comma + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error('The bitmap could not be encoded as PNG'));
    reader.readAsDataURL(blob);
  });
}

/** Pixels per band of a PNG drawn in bands: 4 MB of RGBA at a time. */
const BAND_PIXELS = 1024 * 1024;

/**
 * The largest PNG the export writes: no side over 32,767 pixels and no more than 16,384² pixels in all, the
 * canvas limits of WebKit and Chromium (a bitmap past them could not be drawn whole, and most viewers cannot
 * open one). Larger pictures are refused with their size; SVG has no such limit.
 */
export const PNG_MAX_SIDE = 32_767;
export const PNG_MAX_PIXELS = 16_384 * 16_384;

const fitsBitmap = (w: number, h: number) => w <= PNG_MAX_SIDE && h <= PNG_MAX_SIDE && w * h <= PNG_MAX_PIXELS;

/** Refuses, before any drawing, a bitmap the page cannot make. */
export function checkPngSize(width: number, height: number): void {
  const w = Math.ceil(width);
  const h = Math.ceil(height);
  if (fitsBitmap(w, h)) return;
  throw new Error(`The picture is too large for a PNG (${w} × ${h} pixels); SVG has no such limit`);
}

/** The smallest scale a PNG is drawn at; a chart that needs less is refused. */
export const MIN_PNG_SCALE = 0.1;

/**
 * The scale a picture of width × height (at zoom 1) is drawn at: `wanted` when its bitmap fits, otherwise
 * the largest scale in hundredths that fits. Below MIN_PNG_SCALE it is refused with the size at `wanted`.
 */
export function pngScaleFor(width: number, height: number, wanted: number): number {
  const fits = (s: number) => fitsBitmap(Math.ceil(width * s), Math.ceil(height * s));
  if (fits(wanted)) return wanted;
  const largest = Math.min(PNG_MAX_SIDE / width, PNG_MAX_SIDE / height, Math.sqrt(PNG_MAX_PIXELS / (width * height)));
  let scale = Math.min(wanted, Math.floor(largest * 100) / 100);
  // Rounding up to whole pixels may still pass the limit by one row.
  while (scale >= MIN_PNG_SCALE && !fits(scale)) scale = Math.round(scale * 100 - 1) / 100;
  if (!(scale >= MIN_PNG_SCALE)) checkPngSize(width * wanted, height * wanted);
  return scale;
}

export interface RasterOptions {
  /** Draws the credit line, with its font at this many bitmap pixels per picture pixel. */
  creditScale?: number;
  /** White under the picture; false keeps the bitmap transparent where nothing is drawn. */
  background?: boolean;
  /** Runs between two bands (a task boundary, so the page can answer). */
  between?: () => Promise<void>;
}

/**
 * Draws SVG text (already sized to the bitmap) on white or on nothing, adds the credit line when asked and
 * returns the PNG as Base64 without header.
 */
export async function rasterisePng(
  svgText: string,
  bitmapWidth: number,
  bitmapHeight: number,
  options: RasterOptions = {},
): Promise<string> {
  const between = options.between ?? (() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
  const background = options.background ?? true;
  checkPngSize(bitmapWidth, bitmapHeight);
  // Whole pixels, as a canvas of that size would have.
  const width = Math.trunc(bitmapWidth);
  const height = Math.trunc(bitmapHeight);
  // The picture is drawn a band of rows at a time, each band an image of its own, so that no bitmap of the
  // whole picture is ever held: the export needs little more memory than a band and the PNG it writes.
  const bandRows = Math.max(1, Math.min(height, Math.floor(BAND_PIXELS / Math.max(1, width))));
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = bandRows;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('No 2D canvas for a bitmap of ' + width + ' x ' + bandRows);
  const creditScale = options.creditScale;
  const blob = await encodePngInBands({
    width,
    height,
    bandRows,
    readBand: async (y, rows) => {
      const band = bandOfSvg(svgText, bitmapWidth, bitmapHeight, y, rows);
      const url = URL.createObjectURL(new Blob([band], { type: 'image/svg+xml' }));
      try {
        const img = await loadImage(url);
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.clearRect(0, 0, width, bandRows);
        if (background) {
          ctx.fillStyle = '#fff';
          ctx.fillRect(0, 0, width, bandRows);
        }
        ctx.drawImage(img, 0, 0, bitmapWidth, rows);
        if (creditScale !== undefined) {
          ctx.setTransform(1, 0, 0, 1, 0, -y);
          drawPngCreditLine(ctx, bitmapWidth, bitmapHeight, creditScale);
        }
        const pixels = ctx.getImageData(0, 0, width, rows).data;
        // Lets the band's picture go now rather than whenever the collector comes.
        img.src = '';
        return pixels;
      } finally {
        URL.revokeObjectURL(url);
      }
    },
    between,
    alpha: !background,
  });
  return base64Of(blob);
}
