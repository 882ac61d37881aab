// The page's lint rules. It lives beside its own packages (see package.json here); the root
// eslint.config.js only points to it, so `npx eslint .` works from the repository root.
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default tseslint.config(
  { ignores: ['build/', 'node_modules/', 'tools/lint/node_modules/', 'host/', 'e2e/page/fixtures/'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    // The two rules of hooks. The plugin's React Compiler checks stay off: the page is not compiled by it, and
    // they reject the stable-instance pattern `useRef(new X()).current` the canvas relies on. Only the page is
    // React; the browser tests' `usePageBrowser` is a test fixture, not a hook.
    files: ['editor/**/*.{ts,tsx}', 'bench/page/**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: { 'react-hooks/rules-of-hooks': 'error', 'react-hooks/exhaustive-deps': 'error' },
  },
  {
    // The page's layers (README, "Architecture"): `model/` is plain logic and imports nothing else of the page;
    // nothing below the shell imports it. Tests may reach across to build their fixtures.
    files: ['editor/model/**/*.{ts,tsx}'],
    ignores: ['**/*.test.ts', '**/*.test.tsx'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          paths: ['react', 'react-dom', '@xyflow/react', 'elkjs'].map((name) => ({
            name,
            message: 'model/ is plain logic: no React, canvas library or layout engine.',
          })),
          patterns: [
            {
              group: ['**/shell', '**/shell/**', '**/canvas', '**/canvas/**', '**/kinds', '**/kinds/**'],
              message: 'model/ imports nothing else of the page.',
            },
            { group: ['**/layout_export', '**/layout_export/**'], message: 'model/ imports nothing else of the page.' },
          ],
        },
      ],
    },
  },
  {
    files: [
      'editor/kinds/**/*.{ts,tsx}',
      'editor/canvas/**/*.{ts,tsx}',
      'editor/layout_export/**/*.{ts,tsx}',
      'editor/interchange/**/*.{ts,tsx}',
    ],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: ['**/shell', '**/shell/**'],
              message: 'Only the shell and the entry import shell/: declare a port and let the shell hand it over.',
            },
          ],
        },
      ],
    },
  },
  {
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: {
      // The compiler already reports unused names (noUnusedLocals/Parameters); `_name` marks one kept on purpose.
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrors: 'none' },
      ],
    },
  },
);
