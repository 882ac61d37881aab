// The one-line credit at the foot of an exported picture, centred in the footer below the chart: sized
// from the picture's width in an SVG, at 16 px a picture pixel on the PNG bitmap (48 px at 3x).
import { formatNumber } from '../drawing/svgText';

export const CREDIT_FONT_FAMILY = 'system-ui, -apple-system, sans-serif';
export const CREDIT_LEAD = { text: 'Presented with ', fill: '#cbd5e1', weight: '500' } as const;
export const CREDIT_NAME = { text: 'Plotmarch', fill: '#475569', weight: '600' } as const;

const SVG_NS = 'http://www.w3.org/2000/svg';
const num = (value: number) => formatNumber(value);

/** The number an attribute starts with ("1200", "1200px"), or 0. */
export function leadingNumber(text: string | null): number {
  if (text === null) return 0;
  const match = /^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/.exec(text);
  const value = match ? Number(match[0]) : 0;
  return Number.isFinite(value) ? value : 0;
}

/** Picture size from width/height, then the viewBox, then 800 x 600. */
export function creditPictureSize(width: string | null, height: string | null, viewBox: string | null) {
  let w = leadingNumber(width);
  let h = leadingNumber(height);
  if ((w === 0 || h === 0) && viewBox !== null) {
    const parts = viewBox.trim().split(/\s+/);
    if (parts.length >= 4) {
      const vw = Number(parts[2]);
      const vh = Number(parts[3]);
      if (parts[2] !== '' && parts[3] !== '' && Number.isFinite(vw) && Number.isFinite(vh)) {
        w = vw;
        h = vh;
      }
    }
  }
  return { width: w === 0 ? 800 : w, height: h === 0 ? 600 : h };
}

/** Font size and anchor of the SVG credit line for a picture of width x height. */
export function svgCreditGeometry(width: number, height: number) {
  const fontSize = Math.max(12, Math.min(width / 60, 16));
  return { fontSize, x: width / 2, y: height - fontSize - 4 };
}

/** Adds the credit line to SVG text; text without an svg element (or not well-formed) comes back unchanged. */
export function addSvgCreditLine(svgText: string): string {
  const doc = new DOMParser().parseFromString(svgText, 'image/svg+xml');
  if (doc.getElementsByTagName('parsererror').length > 0) return svgText;
  const svg = doc.getElementsByTagName('svg')[0];
  if (!svg) return svgText;
  const size = creditPictureSize(svg.getAttribute('width'), svg.getAttribute('height'), svg.getAttribute('viewBox'));
  const { fontSize, x, y } = svgCreditGeometry(size.width, size.height);

  const g = doc.createElementNS(SVG_NS, 'g');
  g.setAttribute('font-family', CREDIT_FONT_FAMILY);
  g.setAttribute('font-size', formatNumber(fontSize));
  const text = doc.createElementNS(SVG_NS, 'text');
  text.setAttribute('x', formatNumber(x));
  text.setAttribute('y', formatNumber(y));
  text.setAttribute('text-anchor', 'middle');
  for (const run of [CREDIT_LEAD, CREDIT_NAME]) {
    const tspan = doc.createElementNS(SVG_NS, 'tspan');
    tspan.setAttribute('fill', run.fill);
    tspan.setAttribute('font-weight', run.weight);
    tspan.textContent = run.text;
    text.appendChild(tspan);
  }
  g.appendChild(text);
  svg.appendChild(g);
  return new XMLSerializer().serializeToString(doc);
}

/** The PNG credit line's font size per picture pixel (48 bitmap pixels at 3x). */
export const PNG_CREDIT_FONT_SIZE = 16;

/** Start and baseline of the PNG credit line, centred, from the advance widths of its two runs. */
export function pngCreditPlacement(
  bitmapWidth: number,
  bitmapHeight: number,
  leadWidth: number,
  nameWidth: number,
  fontSize: number,
) {
  const x = (bitmapWidth - (leadWidth + nameWidth)) / 2;
  return { x, nameX: x + leadWidth, baseline: bitmapHeight - fontSize * 0.6 };
}

/** The part of a 2D context the PNG credit line uses. */
export interface CreditContext {
  font: string;
  fillStyle: string | CanvasGradient | CanvasPattern;
  textAlign: CanvasTextAlign;
  textBaseline: CanvasTextBaseline;
  measureText(text: string): { width: number };
  fillText(text: string, x: number, y: number): void;
}

/** Draws the credit line at the foot of a bitmap drawn at `scale` bitmap pixels per picture pixel. */
export function drawPngCreditLine(ctx: CreditContext, bitmapWidth: number, bitmapHeight: number, scale = 3): void {
  const fontSize = PNG_CREDIT_FONT_SIZE * scale;
  const fontA = `${CREDIT_LEAD.weight} ${num(fontSize)}px ${CREDIT_FONT_FAMILY}`;
  const fontB = `${CREDIT_NAME.weight} ${num(fontSize)}px ${CREDIT_FONT_FAMILY}`;
  ctx.font = fontA;
  const leadWidth = ctx.measureText(CREDIT_LEAD.text).width;
  ctx.font = fontB;
  const nameWidth = ctx.measureText(CREDIT_NAME.text).width;
  const { x, nameX, baseline } = pngCreditPlacement(bitmapWidth, bitmapHeight, leadWidth, nameWidth, fontSize);
  ctx.textAlign = 'left';
  ctx.textBaseline = 'alphabetic';
  ctx.font = fontA;
  ctx.fillStyle = CREDIT_LEAD.fill;
  ctx.fillText(CREDIT_LEAD.text, x, baseline);
  ctx.font = fontB;
  ctx.fillStyle = CREDIT_NAME.fill;
  ctx.fillText(CREDIT_NAME.text, nameX, baseline);
}
