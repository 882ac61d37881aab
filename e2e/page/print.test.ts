// Print (Ctrl+P): the chart alone, as the SVG export draws it, on a sheet only the printed page shows.
import { describe, expect, it } from 'vitest';
import { openEditor, pageReady, usePageBrowser, type EditorPage } from './harness';

const chromium = usePageBrowser();

describe('Print', () => {
  it('asks the host to print a page showing the exported picture alone, then takes the sheet away', async () => {
    let seen: { printed: string[]; image: string; screen: string } | null = null;
    const editor: EditorPage = await openEditor(chromium.browser, chromium.url, {
      host: async ({ name }) => {
        if (name !== 'print_page') return { value: null };
        // What the page shows while the dialog is open: on paper, the sheet alone.
        const page = editor.page;
        await page.emulateMedia({ media: 'print' });
        const printed = await page.evaluate(() =>
          [...document.body.children].filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.className),
        );
        const image = await page.locator('.pm-print-sheet img').evaluate(async (img: HTMLImageElement) => {
          const text = await (await fetch(img.src)).text();
          return text;
        });
        await page.emulateMedia({ media: 'screen' });
        const screen = await page.locator('.pm-print-sheet').evaluate((e) => getComputedStyle(e).display);
        seen = { printed, image, screen };
        return { value: false };
      },
    });
    const { page } = editor;
    try {
      await pageReady(page);
      await page.keyboard.press('Control+p');
      await expect.poll(() => editor.calls.filter((c) => c.name === 'print_page').length).toBe(1);
      await expect.poll(() => page.locator('.pm-print-sheet').count()).toBe(0);
      expect(seen).not.toBeNull();
      const { printed, image, screen } = seen!;
      expect(printed).toEqual(['pm-print-sheet']);
      expect(screen).toBe('none');
      expect(image.startsWith('<svg')).toBe(true);
      for (const label of ['Start', 'Process', 'Decision', 'End']) expect(image).toContain(`>${label}<`);
      // No file dialog: printing is not an export.
      expect(editor.calls.map((c) => c.name)).not.toContain('save_image_dialog');
    } finally {
      await editor.close();
    }
  });
});
