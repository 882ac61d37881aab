import { defineConfig } from 'vitest/config';

// Browser tests of the built page (headless Chromium with a scripted host bridge).
export default defineConfig({
  test: {
    include: ['e2e/page/**/*.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
