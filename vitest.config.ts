import { defineConfig } from 'vitest/config';
import { programVersion } from './vite.config';

// Unit tests of the page's plain modules sit beside them as *.test.ts(x); the benchmark helpers have theirs too.
export default defineConfig({
  define: {
    __PRODUCT_URL__: JSON.stringify('https://plotmarch.app/'),
    __APP_VERSION__: JSON.stringify(programVersion()),
  },
  test: {
    include: ['editor/**/*.test.ts', 'editor/**/*.test.tsx', 'bench/**/*.test.ts'],
    environment: 'node',
  },
});
