import { describe, expect, it } from 'vitest';
import { clockTime, defaultDocumentName, fileName, windowTitle } from './lifecycle';

describe('document names', () => {
  it.each([
    [new Date(2025, 2, 14, 9, 30, 5), 'flow_20250314_093005.pmarch', '09:30:05'],
    [new Date(2026, 11, 31, 23, 59, 59), 'flow_20261231_235959.pmarch', '23:59:59'],
    [new Date(2024, 0, 1, 0, 0, 0), 'flow_20240101_000000.pmarch', '00:00:00'],
  ])('%s proposes %s', (date, name, time) => {
    expect(defaultDocumentName(date)).toBe(name);
    expect(clockTime(date)).toBe(time);
  });

  it.each([
    [null, '未命名 - Plotmarch'],
    ['C:\\Users\\me\\a.pmarch', 'a.pmarch - Plotmarch'],
    ['/home/me/flow_20250314_093005.pmarch', 'flow_20250314_093005.pmarch - Plotmarch'],
    ['C:\\mixed/dir\\b.pmarch', 'b.pmarch - Plotmarch'],
    ['/d/dir\\c.pmarch', 'c.pmarch - Plotmarch'],
    ['plain.pmarch', 'plain.pmarch - Plotmarch'],
    // A name that is not UTF-8 comes escaped; each escaped byte shows as U+FFFD, an escaped "%" as itself.
    ['file:///tmp/caf%E9.pmarch', 'caf\uFFFD.pmarch - Plotmarch'],
    ['file:///d%E9/%E4%B8%2541 \u4E2D.pmarch', '\uFFFD\uFFFD%41 \u4E2D.pmarch - Plotmarch'],
    // Escapes mean nothing in a plain path.
    ['/tmp/100%E9.pmarch', '100%E9.pmarch - Plotmarch'],
  ])('%s gives the title %s', (path, title) => {
    expect(windowTitle(path)).toBe(title);
    if (path) expect(fileName(path)).toBe(title.replace(' - Plotmarch', ''));
  });
});
