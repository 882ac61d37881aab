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
              group: ['shell', 'canvas', 'kinds', 'layout_export', 'drawing', 'interchange'].flatMap((name) => [
                `**/${name}`,
                `**/${name}/**`,
              ]),
              message: 'model/ imports nothing else of the page.',
            },
          ],
        },
      ],
    },
  },
  // The middle layers: the drawing pieces (`drawing/`) under the kinds, the kinds under the canvas and the
  // export, which do not import each other; none of them imports the shell.
  ...[
    {
      folder: 'drawing',
      forbidden: ['kinds', 'canvas', 'layout_export', 'interchange'],
      why: 'drawing/ is the lowest drawing layer: it imports only model/.',
      tests: false,
    },
    {
      folder: 'kinds',
      forbidden: ['canvas', 'layout_export', 'interchange'],
      why: 'kinds/ draws with drawing/ and model/ only: the canvas and the export ask the kinds, not the reverse.',
      tests: true,
    },
    {
      folder: 'canvas',
      forbidden: ['layout_export', 'interchange'],
      why: 'canvas/ and layout_export/ share their pieces through drawing/ and kinds/, not each other.',
      tests: true,
    },
    {
      folder: 'layout_export',
      forbidden: ['canvas', 'interchange'],
      why: 'canvas/ and layout_export/ share their pieces through drawing/ and kinds/, not each other.',
      tests: true,
    },
    { folder: 'interchange', forbidden: [], why: '', tests: true },
  ].flatMap(({ folder, forbidden, why, tests }) => {
    const files = [`editor/${folder}/**/*.{ts,tsx}`];
    const testFiles = ['**/*.test.ts', '**/*.test.tsx'];
    const rule = (layers) => ({
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: ['**/shell', '**/shell/**'],
              message: 'Only the shell and the entry import shell/: declare a port and let the shell hand it over.',
            },
            ...(layers.length > 0
              ? [{ group: layers.flatMap((name) => [`**/${name}`, `**/${name}/**`]), message: why }]
              : []),
          ],
        },
      ],
    });
    if (tests) return [{ files, rules: rule(forbidden) }];
    // Tests of the lowest layer may reach up to build their fixtures from the kinds' lists, but not the shell.
    return [
      { files, ignores: testFiles, rules: rule(forbidden) },
      { files: testFiles.map((test) => `editor/${folder}/${test}`), rules: rule([]) },
    ];
  }),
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
