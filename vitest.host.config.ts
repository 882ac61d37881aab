import { defineConfig } from 'vitest/config';

// Tests of the real program under Xvfb, driven through WebKitWebDriver.
export default defineConfig({
  test: {
    include: ['e2e/host/**/*.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    // Gestures and real windows depend on frame timing; one retry keeps a slow moment from failing a run.
    retry: 1,
  },
});
