// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import {
  addSvgCreditLine,
  creditPictureSize,
  drawPngCreditLine,
  pngCreditPlacement,
  svgCreditGeometry,
  type CreditContext,
} from './creditLine';
import { formatNumber } from '../drawing/svgText';

const SVG_NS = 'http://www.w3.org/2000/svg';

function creditOf(svgText: string) {
  const out = addSvgCreditLine(svgText);
  const doc = new DOMParser().parseFromString(out, 'image/svg+xml');
  const svg = doc.getElementsByTagName('svg')[0]!;
  const g = svg.lastElementChild!;
  const text = g.firstElementChild!;
  return { out, svg, g, text, tspans: Array.from(text.children) };
}

describe('SVG credit line', () => {
  it.each([
    // width, height, font size, x, baseline
    [1200, 800, '16', '600', '780'],
    [600, 400, '12', '300', '384'],
    [850, 500, '14.166666666666666', '425', '481.8333333333333'],
  ])('a %s x %s picture gets size %s at x %s, baseline %s', (w, h, size, x, y) => {
    const { g, text } = creditOf(`<svg xmlns="${SVG_NS}" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}"/>`);
    expect(g.getAttribute('font-size')).toBe(size);
    expect(text.getAttribute('x')).toBe(x);
    expect(text.getAttribute('y')).toBe(y);
  });

  it('places the baseline f + 4 above the bottom', () => {
    expect(svgCreditGeometry(850, 1000).y).toBe(1000 - 18.166666666666664);
    expect(svgCreditGeometry(1200, 800)).toEqual({ fontSize: 16, x: 600, y: 780 });
  });

  it('appends one g > text > two tspans as the last child, in the SVG namespace', () => {
    const { svg, g, text, tspans } = creditOf(`<svg xmlns="${SVG_NS}" width="1200" height="800"><rect/></svg>`);
    expect(svg.children).toHaveLength(2);
    expect(g.namespaceURI).toBe(SVG_NS);
    expect(g.localName).toBe('g');
    expect(g.getAttribute('font-family')).toBe('system-ui, -apple-system, sans-serif');
    expect(text.localName).toBe('text');
    expect(text.getAttribute('text-anchor')).toBe('middle');
    expect(
      tspans.map((t) => [t.localName, t.getAttribute('fill'), t.getAttribute('font-weight'), t.textContent]),
    ).toEqual([
      ['tspan', '#cbd5e1', '500', 'Presented with '],
      ['tspan', '#475569', '600', 'Plotmarch'],
    ]);
  });

  it.each([
    ['zero size with a viewBox', 'width="0" height="0" viewBox="0 0 1000 500"', { width: 1000, height: 500 }],
    ['only height missing', 'width="300" viewBox="0 0 1000 500"', { width: 1000, height: 500 }],
    ['units after the number', 'width="640px" height="480px"', { width: 640, height: 480 }],
    ['no usable size', 'width="auto"', { width: 800, height: 600 }],
    ['short viewBox', 'viewBox="0 0 1000"', { width: 800, height: 600 }],
    ['viewBox with words', 'viewBox="0 0 wide tall"', { width: 800, height: 600 }],
  ])('%s', (_name, attrs, size) => {
    const { svg } = creditOf(`<svg xmlns="${SVG_NS}" ${attrs}/>`);
    const read = creditPictureSize(svg.getAttribute('width'), svg.getAttribute('height'), svg.getAttribute('viewBox'));
    expect(read).toEqual(size);
  });

  it('uses the viewBox size for the line when width and height are 0', () => {
    const { g, text } = creditOf(`<svg xmlns="${SVG_NS}" width="0" height="0" viewBox="0 0 1000 500"/>`);
    expect(text.getAttribute('x')).toBe('500');
    expect(g.getAttribute('font-size')).toBe('16');
  });

  it('treats a picture without size or viewBox as 800 x 600', () => {
    const { g, text } = creditOf(`<svg xmlns="${SVG_NS}"/>`);
    expect([g.getAttribute('font-size'), text.getAttribute('x'), text.getAttribute('y')]).toEqual([
      '13.333333333333334',
      '400',
      '582.6666666666666',
    ]);
  });

  it.each([
    ['no svg element', `<html xmlns="http://www.w3.org/1999/xhtml"><body/></html>`],
    ['text that is not XML', 'not a picture <'],
  ])('leaves %s unchanged', (_name, text) => {
    expect(addSvgCreditLine(text)).toBe(text);
  });

  it('writes numbers in their shortest form', () => {
    expect([600, 14.166666666666666, 0.1 + 0.2, -0].map(formatNumber)).toEqual([
      '600',
      '14.166666666666666',
      '0.30000000000000004',
      '0',
    ]);
  });
});

describe('PNG credit line', () => {
  it('is centred by its two advance widths with the baseline 28.8 above the bottom', () => {
    expect(pngCreditPlacement(3000, 1800, 300, 200, 48)).toEqual({ x: 1250, nameX: 1550, baseline: 1771.2 });
  });

  it('draws the two runs in their fonts and colours', () => {
    const drawn: [string, string, string, number, number][] = [];
    const ctx: CreditContext = {
      font: '',
      fillStyle: '',
      textAlign: 'start',
      textBaseline: 'top',
      measureText(text) {
        return { width: text.length * (this.font.startsWith('600') ? 30 : 20) };
      },
      fillText(text, x, y) {
        drawn.push([text, this.font, String(this.fillStyle), x, y]);
      },
    };
    drawPngCreditLine(ctx, 3600, 2400);
    // "Presented with " is 15 chars * 20 = 300, "Plotmarch" 9 * 30 = 270
    expect(drawn).toEqual([
      ['Presented with ', '500 48px system-ui, -apple-system, sans-serif', '#cbd5e1', 1515, 2371.2],
      ['Plotmarch', '600 48px system-ui, -apple-system, sans-serif', '#475569', 1815, 2371.2],
    ]);
    expect([ctx.textAlign, ctx.textBaseline]).toEqual(['left', 'alphabetic']);
  });

  it('sizes its font with the scale the PNG is drawn at', () => {
    const fonts: string[] = [];
    const ctx: CreditContext = {
      font: '',
      fillStyle: '',
      textAlign: 'start',
      textBaseline: 'top',
      measureText: () => ({ width: 10 }),
      fillText() {
        fonts.push(this.font);
      },
    };
    drawPngCreditLine(ctx, 400, 200, 1);
    drawPngCreditLine(ctx, 400, 200, 0.4);
    expect(fonts.map((f) => f.split(' ')[1])).toEqual(['16px', '16px', '6.4px', '6.4px']);
  });
});
