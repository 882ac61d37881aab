import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchBrowser, openEditor, startPageServer } from './harness';

describe('built page start-up', () => {
  let browser: Browser;
  let server: Awaited<ReturnType<typeof startPageServer>>;
  beforeAll(async () => {
    server = await startPageServer();
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });

  it('names the untitled document in the window title through the bridge', async () => {
    const editor = await openEditor(browser, server.url, { waitForNodes: false });
    await expect.poll(() => editor.titles).toContain('未命名 - Plotmarch');
    await editor.close();
  });
});
