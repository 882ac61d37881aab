// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { checkPngSize, overlayHider, parseViewportTransform } from './pageView';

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
