import { describe, expect, it } from 'vitest';
import { exportFileName, imageFilter } from './exportNames';

describe('export file names', () => {
  it.each([
    [new Date(2025, 0, 31, 9, 5, 7), 'svg', 'plotmarch_20250131_090507.svg'],
    [new Date(2025, 2, 1, 23, 59, 59), 'png', 'plotmarch_20250301_235959.png'],
    [new Date(2026, 11, 9, 0, 0, 0), 'svg', 'plotmarch_20261209_000000.svg'],
  ] as const)('%s as %s is %s', (at, format, name) => {
    expect(exportFileName(at, format)).toBe(name);
  });

  it.each([
    ['/home/me/Orders.pmarch', 'Orders.png'],
    ['C:\\me\\Flow.PMARCH', 'Flow.png'],
    // The host's escaped form of a name that is not UTF-8: proposed as the desktop shows it.
    ['file:///tmp/caf%E9.pmarch', 'caf\uFFFD.png'],
  ])('the document %s proposes %s', (path, name) => {
    expect(exportFileName(new Date(2025, 0, 1), 'png', path)).toBe(name);
  });

  it('offers one filter per format', () => {
    expect(imageFilter('svg')).toEqual({ filterName: 'SVG Image', extensions: ['svg'] });
    expect(imageFilter('png')).toEqual({ filterName: 'PNG Image', extensions: ['png'] });
  });
});
