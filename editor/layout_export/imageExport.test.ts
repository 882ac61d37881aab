// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { exportPngWith, exportSvgWith, type ExportDeps } from './imageExport';

type Layer = { width: number; height: number };

function harness(over: Partial<ExportDeps<Layer>> = {}) {
  const events: string[] = [];
  let watermark = true;
  const deps: ExportDeps<Layer> = {
    prepareView: async () => {
      events.push('prepare');
      return { layer: { width: 1200, height: 800 }, restore: () => events.push('restore') };
    },
    renderSvg: (layer, credit) =>
      `<svg data-credit="${credit}" xmlns="http://www.w3.org/2000/svg" width="${layer.width}" height="${layer.height}" viewBox="0 0 ${layer.width} ${layer.height}"><rect/></svg>`,
    renderPng: async (layer, credit) => {
      events.push(`png:${layer.width}:${credit}`);
      return 'iVBORw0KGgo=';
    },
    showWatermark: () => watermark,
    now: () => new Date(2025, 0, 31, 9, 5, 7),
    saveImageDialog: async (name, filter, exts) => {
      events.push(`dialog:${name}:${filter}:${exts.join(',')}`);
      return '/tmp/out';
    },
    saveTextFile: async (path, content) => {
      events.push(`text:${path}:${content.includes('Presented with ')}`);
    },
    saveBinaryFile: async (path, data) => {
      events.push(`binary:${path}:${data}`);
    },
    alert: (text) => events.push(`alert:${text}`),
    logError: (prefix, error) => events.push(`log:${prefix}:${String(error)}`),
    ...over,
  };
  return { deps, events, setWatermark: (on: boolean) => (watermark = on) };
}

describe('SVG export', () => {
  it('writes the picture with the credit line through the image dialog, then restores the overlays', async () => {
    const h = harness();
    await exportSvgWith(h.deps);
    expect(h.events).toEqual([
      'prepare',
      'dialog:plotmarch_20250131_090507.svg:SVG Image:svg',
      'text:/tmp/out:true',
      'restore',
    ]);
  });

  it('reads the credit-line option at the moment it runs', async () => {
    const h = harness();
    h.setWatermark(false);
    await exportSvgWith(h.deps);
    h.setWatermark(true);
    await exportSvgWith(h.deps);
    expect(h.events.filter((x) => x.startsWith('text:'))).toEqual(['text:/tmp/out:false', 'text:/tmp/out:true']);
  });
});

describe('PNG export', () => {
  it('sends the Base64 PNG with save_binary_file', async () => {
    const h = harness();
    await exportPngWith(h.deps);
    expect(h.events).toEqual([
      'prepare',
      'png:1200:true',
      'dialog:plotmarch_20250131_090507.png:PNG Image:png',
      'binary:/tmp/out:iVBORw0KGgo=',
      'restore',
    ]);
  });
});

describe('proposed name and scale notice', () => {
  it.each([
    ['/home/ann/Orders.pmarch', 'Orders.png'],
    ['C:\\docs\\Flow.v2.pmarch', 'Flow.v2.png'],
    ['/home/ann/notes', 'notes.png'],
    [null, 'plotmarch_20250131_090507.png'],
  ])('proposes a name from the document %s', async (path, name) => {
    const h = harness({ documentPath: () => path });
    await exportPngWith(h.deps);
    expect(h.events).toContain(`dialog:${name}:PNG Image:png`);
  });

  it('tells the scale a too-large PNG was drawn at only once it is written', async () => {
    const told: string[] = [];
    const scaled = { data: 'AAAA', scaled: { used: 0.4, wanted: 3 } };
    const written = harness({ renderPng: async () => scaled, tellScaled: (u, w) => told.push(`${u}/${w}`) });
    await exportPngWith(written.deps);
    const cancelled = harness({
      renderPng: async () => scaled,
      saveImageDialog: async () => null,
      tellScaled: (u, w) => told.push(`cancelled ${u}/${w}`),
    });
    await exportPngWith(cancelled.deps);
    expect(written.events).toContain('binary:/tmp/out:AAAA');
    expect(told).toEqual(['0.4/3']);
  });
});

describe.each([
  ['SVG', exportSvgWith],
  ['PNG', exportPngWith],
] as const)('%s export failures', (format, run) => {
  it('is silent when the dialog is cancelled and restores the overlays', async () => {
    const h = harness({ saveImageDialog: async () => null });
    await run(h.deps);
    expect(h.events.filter((x) => /^(text|binary|alert|log)/.test(x))).toEqual([]);
    expect(h.events.at(-1)).toBe('restore');
  });

  it('logs and alerts a failed write with the host error text, and restores after the alert', async () => {
    const fail = async () => Promise.reject('Failed to write file: Permission denied (os error 13)');
    const h = harness({ saveTextFile: fail, saveBinaryFile: fail });
    await run(h.deps);
    expect(h.events.slice(-3)).toEqual([
      `log:Export ${format} failed::Failed to write file: Permission denied (os error 13)`,
      `alert:Export ${format} failed: Failed to write file: Permission denied (os error 13)`,
      'restore',
    ]);
  });

  it('alerts a failed render with the error message', async () => {
    const h = harness({
      renderSvg: () => {
        throw new Error('cannot draw');
      },
      renderPng: async () => Promise.reject(new Error('cannot draw')),
    });
    await run(h.deps);
    expect(h.events).toContain(`alert:Export ${format} failed: cannot draw`);
    expect(h.events.at(-1)).toBe('restore');
    expect(h.events.some((x) => x.startsWith('dialog'))).toBe(false);
  });

  it('alerts "Viewport not found" only, without a dialog, when there is no diagram layer', async () => {
    const h = harness({ prepareView: async () => ({ layer: null, restore: () => h.events.push('restore') }) });
    await run(h.deps);
    expect(h.events).toEqual(['alert:Viewport not found', 'restore']);
  });

  it('reports a failure to fit the view with nothing to restore', async () => {
    const h = harness({ prepareView: async () => Promise.reject(new Error('no view')) });
    await run(h.deps);
    expect(h.events).toEqual([`log:Export ${format} failed::Error: no view`, `alert:Export ${format} failed: no view`]);
  });
});
