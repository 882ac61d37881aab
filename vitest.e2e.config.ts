import { defineConfig } from 'vitest/config';

// Browser tests of the built page (headless Chromium with a scripted host bridge).
export default defineConfig({
  test: {
    include: ['e2e/page/**/*.test.ts'],
    environment: 'node',
    // As long as the real program's tests: a 300-node export on a busy machine takes over a minute.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    // Conditions polled for get time on a busy machine; a poll ends as soon as its condition holds.
    expect: { poll: { timeout: 10_000 } },
  },
});
