// Lint rules for the page, kept with their packages in tools/lint.
export { default } from './tools/lint/eslint.config.js';
