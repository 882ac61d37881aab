// The dark theme: the desktop's preference under "System", or the choice in the side panel; exports
// stay light.
import { describe, expect, it } from 'vitest';
import { openEditor, pageReady, usePageBrowser } from './harness';

const chromium = usePageBrowser();

describe('the theme', () => {
  it('follows the desktop under System, the choice otherwise, and exports the same light picture', async () => {
    const editor = await openEditor(chromium.browser, chromium.url, {
      host: ({ name }) => (name === 'save_image_dialog' ? { value: '/d/picture' } : { value: null }),
    });
    const { page } = editor;
    try {
      await pageReady(page);
      const shown = () => page.evaluate(() => document.documentElement.dataset.theme);
      const panelBackground = () =>
        page.locator('.pm-side-panel').evaluate((el) => getComputedStyle(el).backgroundColor);
      expect(await shown()).toBe('light');
      const lightPanel = await panelBackground();
      await page.emulateMedia({ colorScheme: 'dark' });
      await expect.poll(shown).toBe('dark');
      expect(await panelBackground()).not.toBe(lightPanel);
      await page.emulateMedia({ colorScheme: 'light' });
      await expect.poll(shown).toBe('light');

      const exportSvg = async () => {
        const before = editor.calls.filter((c) => c.name === 'save_text_file').length;
        await page.getByRole('button', { name: 'SVG', exact: true }).click();
        await expect
          .poll(() => editor.calls.filter((c) => c.name === 'save_text_file').length, { timeout: 30_000 })
          .toBe(before + 1);
        return String(editor.calls.filter((c) => c.name === 'save_text_file').at(-1)!.args.content);
      };
      const light = await exportSvg();
      await page.getByRole('button', { name: 'Dark', exact: true }).click();
      await expect.poll(shown).toBe('dark');
      // The choice holds whatever the desktop prefers.
      await page.emulateMedia({ colorScheme: 'light' });
      expect(await shown()).toBe('dark');
      expect(await exportSvg()).toBe(light);
      await page.getByRole('button', { name: 'Light', exact: true }).click();
      await expect.poll(shown).toBe('light');
    } finally {
      await editor.close();
    }
  });
});
