import { defineConfig } from 'vitest/config';

// Tests of the real program under Xvfb, driven through WebKitWebDriver.
export default defineConfig({
  test: {
    include: ['e2e/host/**/*.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
