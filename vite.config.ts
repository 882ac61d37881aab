import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { isAbsolute, resolve } from 'node:path';
import { readFileSync } from 'node:fs';
import { firstPicturePlugin } from './scripts/firstPicture';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

// The version is written once, in the host's project() line; the page shows the same one.
export function programVersion(): string {
  const cmake = readFileSync(here('./host/CMakeLists.txt'), 'utf8');
  const found = /project\(\s*plotmarch\s+VERSION\s+(\d+\.\d+\.\d+)/.exec(cmake);
  if (!found) throw new Error('host/CMakeLists.txt: no version in project()');
  return found[1];
}

// The page is compiled into the host: the entry script and stylesheet, the parts loaded later (layout
// and export, after the first drawing), the workers and the two static icons, all addressed from the root
// of the app's origin. Only the entry is called index-*; index.html loads it after the first picture.
export default defineConfig({
  root: here('./assets'),
  publicDir: here('./assets/public'),
  base: '/',
  plugins: [
    react(),
    {
      // `--outDir` on the command line is taken from the current folder, not from the page root.
      name: 'out-dir-from-cwd',
      config(config) {
        const outDir = config.build?.outDir;
        if (outDir && !isAbsolute(outDir)) config.build!.outDir = resolve(process.cwd(), outDir);
      },
    },
    // The start-up window's ready frame, written into index.html so it shows before the bundle runs.
    firstPicturePlugin(),
  ],
  define: {
    __PRODUCT_URL__: JSON.stringify(process.env.PLOTMARCH_PRODUCT_URL ?? 'https://plotmarch.app/'),
    __APP_VERSION__: JSON.stringify(programVersion()),
  },
  build: {
    outDir: here('./build/page'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      output: { chunkFileNames: 'assets/part-[hash].js' },
    },
  },
  worker: { format: 'es' },
});
