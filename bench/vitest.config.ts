import { defineConfig } from 'vitest/config';

// Unit tests of the benchmark helpers (the generator, the statistics, the trace); no figure is tested.
export default defineConfig({
  test: {
    include: ['bench/**/*.test.ts'],
    environment: 'node',
  },
});
