// Mermaid flowcharts in and out, behind the interchange interface.
import type { Interchange } from '../types';
import { readMermaid } from './read';
import { writeMermaid } from './write';

export { readMermaid, type ImportReport, type MermaidImport } from './read';
export { writeMermaid } from './write';
export { MermaidSyntaxError } from './syntax';
export { withoutExtras } from './extras';

/** Text that starts as a flowchart does (after blank lines, comments, directives or front matter). */
export function looksLikeMermaid(text: string): boolean {
  const body = text
    .replace(/^\uFEFF/, '')
    .replace(/^\s*---\n[\s\S]*?\n---[^\n]*\n/, '')
    .replace(/^(?:\s*%%[^\n]*\n)*/, '');
  return /^\s*(?:flowchart|graph|flowchart-elk)(?:[\s;]|$)/.test(body);
}

export const mermaid: Interchange = {
  name: 'mermaid',
  extensions: ['mmd', 'mermaid'],
  read: readMermaid,
  write: writeMermaid,
};
