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
