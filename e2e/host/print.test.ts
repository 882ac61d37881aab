// Print in the real program: Ctrl+P shows the system print dialog; cancelled, nothing is printed and the
// page is back as it was.
import { describe, expect, it } from 'vitest';
import { execFileSync, spawnSync } from 'node:child_process';
import { useApp, waitUntil } from './app';

function printDialog(): string | undefined {
  const found = spawnSync('xdotool', ['search', '--onlyvisible', '--name', '^Print$'], { encoding: 'utf8' });
  return found.stdout.trim().split('\n').filter(Boolean)[0];
}

describe('Print in the real program', () => {
  const { app } = useApp();

  it('Ctrl+P opens the print dialog with the chart on the sheet; Escape cancels it', async () => {
    await app.run('return document.readyState');
    await waitUntil(
      () => app.run<boolean>('return performance.getEntriesByName("plotmarch:ready").length > 0').then((r) => r || undefined),
      'the page to be ready',
      { timeout: 30_000 },
    );
    const [window] = app.windows();
    execFileSync('xdotool', ['windowfocus', '--sync', window!]);
    execFileSync('xdotool', ['key', 'ctrl+p']);
    const dialog = await waitUntil(printDialog, 'the print dialog', { timeout: 30_000, interval: 100 });
    // While it is open the page holds the picture to print.
    expect(await app.run<number>('return document.querySelectorAll(".pm-print-sheet img").length')).toBe(1);
    execFileSync('xdotool', ['windowfocus', '--sync', dialog]);
    execFileSync('xdotool', ['key', 'Escape']);
    await waitUntil(() => (printDialog() ? undefined : true), 'the dialog to close', { timeout: 15_000 });
    await expect
      .poll(() => app.run<number>('return document.querySelectorAll(".pm-print-sheet").length'), { timeout: 10_000 })
      .toBe(0);
  });
});
