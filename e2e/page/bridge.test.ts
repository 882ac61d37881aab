import { describe, expect, it } from 'vitest';
import { openEditor, usePageBrowser } from './harness';

describe('built page start-up', () => {
  const chromium = usePageBrowser();
  it('names the untitled document in the window title through the bridge', async () => {
    const editor = await openEditor(chromium.browser, chromium.url, { waitForNodes: false });
    await expect.poll(() => editor.titles).toContain('未命名 - Plotmarch');
    await editor.close();
  });
});
