// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { checkPngSize, overlayHider, parseViewportTransform, pngScaleFor } from './pageView';

function page() {
  document.body.innerHTML = `
    <div class="plotmarch-toolbar"></div>
    <div class="react-flow">
      <div class="react-flow__panel plotmarch-zoom-controls" style="visibility: visible"></div>
      <div class="react-flow__panel plotmarch-minimap"></div>
      <div class="react-flow__viewport"></div>
    </div>`;
  const [toolbar, zoom, minimap, layer] = [
    '.plotmarch-toolbar',
    '.plotmarch-zoom-controls',
    '.plotmarch-minimap',
    '.react-flow__viewport',
  ].map((s) => document.querySelector<HTMLElement>(s)!);
  return { toolbar: toolbar!, zoom: zoom!, minimap: minimap!, layer: layer! };
}

describe('hiding the overlays during an export', () => {
  it('hides every overlay but not the diagram layer, and restores the inline values they had', () => {
    const els = page();
    const restore = overlayHider()();
    expect([els.toolbar, els.zoom, els.minimap].map((e) => e.style.visibility)).toEqual(['hidden', 'hidden', 'hidden']);
    expect(els.layer.style.visibility).toBe('');
    restore();
    expect([els.toolbar.style.visibility, els.zoom.style.visibility, els.minimap.style.visibility]).toEqual([
      '',
      'visible',
      '',
    ]);
    restore();
    expect(els.zoom.style.visibility).toBe('visible');
  });

  it('keeps them hidden until the last of two overlapping exports ends, then shows them', () => {
    const els = page();
    const hideOverlays = overlayHider();
    const first = hideOverlays();
    const second = hideOverlays();
    first();
    expect(els.toolbar.style.visibility).toBe('hidden');
    second();
    expect(els.toolbar.style.visibility).toBe('');
  });
});

describe('overlay hiders of two editors', () => {
  it('each hides and restores its own overlays, whatever the other one does', () => {
    const els = page();
    const other = document.createElement('div');
    other.innerHTML = '<div class="plotmarch-toolbar"></div>';
    const otherToolbar = other.querySelector<HTMLElement>('.plotmarch-toolbar')!;
    const mine = overlayHider(document.querySelector('.react-flow')!);
    const theirs = overlayHider(other);
    const restoreTheirs = theirs();
    const restoreMine = mine();
    expect([els.zoom.style.visibility, otherToolbar.style.visibility]).toEqual(['hidden', 'hidden']);
    restoreTheirs();
    expect([els.zoom.style.visibility, otherToolbar.style.visibility]).toEqual(['hidden', '']);
    restoreMine();
    expect(els.zoom.style.visibility).toBe('visible');
  });
});

describe('reading the view transform of the diagram layer', () => {
  it.each([
    ['translate(12px, -40.5px) scale(1.25)', { x: 12, y: -40.5, zoom: 1.25 }],
    ['translate(0px,0px) scale(0.5)', { x: 0, y: 0, zoom: 0.5 }],
    ['translate(1e-7px, 3px) scale(2)', { x: 1e-7, y: 3, zoom: 2 }],
    ['none', null],
    ['scale(2)', null],
  ])('%s', (transform, viewport) => {
    expect(parseViewportTransform(transform)).toEqual(viewport);
  });
});

describe('the largest PNG the page can make', () => {
  it.each([
    [3 * 955, 3 * 800, true],
    [32_767, 8_192, true],
    [16_384, 16_384, true],
    [32_768, 10, false],
    [10, 32_768, false],
    [16_384, 16_385, false],
    // A 5,000-node chart laid out top to bottom, at three times zoom 0.5.
    [4_545, 238_560, false],
  ])('%i × %i can be made: %s', (width, height, fits) => {
    const check = () => checkPngSize(width, height);
    if (fits) expect(check).not.toThrow();
    else
      expect(check).toThrow(`The picture is too large for a PNG (${width} × ${height} pixels); SVG has no such limit`);
  });
});

describe('the scale a PNG is drawn at', () => {
  it.each([
    // width, height at zoom 1, wanted, used
    [1200, 800, 3, 3],
    [1200, 800, 1, 1],
    // 10,923 × 3 = 32,769 passes the side limit by two pixels.
    [10_923, 400, 3, 2.99],
    // Tall: the side limit decides (32,767 / 131,248 = 0.2496…).
    [197, 131_248, 3, 0.24],
    // Big both ways: the pixel count decides (√(16,384² / 60,000²) = 0.273…).
    [60_000, 60_000, 2, 0.27],
    // Exactly at the smallest scale.
    [327_670, 10, 3, 0.1],
  ])('%i × %i wanted at %s× is drawn at %s×', (width, height, wanted, used) => {
    const scale = pngScaleFor(width, height, wanted);
    expect(scale).toBe(used);
    expect(() => checkPngSize(width * scale, height * scale)).not.toThrow();
  });

  it('refuses, with the size at the wanted scale, a chart that would need less than 0.1×', () => {
    expect(() => pngScaleFor(197, 400_000, 3)).toThrow(
      'The picture is too large for a PNG (591 × 1200000 pixels); SVG has no such limit',
    );
  });
});
