import { defineConfig } from 'vitest/config';

// Tests of the real program under Xvfb, driven through WebKitWebDriver.
export default defineConfig({
  test: {
    include: ['e2e/host/**/*.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    // Conditions polled for get time on a busy machine; a poll ends as soon as its condition holds.
    expect: { poll: { timeout: 10_000 } },
  },
});
