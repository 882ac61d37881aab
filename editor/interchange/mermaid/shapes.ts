// Which record `type` each Mermaid shape becomes, and the form the writer gives each type.
import type { ShapeSyntax } from './syntax';

/** `terminal` is Start or End, chosen by the node's connections. */
export type ShapeClass =
  'process' | 'condition' | 'terminal' | 'data' | 'subprocess' | 'database' | 'preparation' | 'document';

export interface ShapeMapping {
  cls: ShapeClass;
  /** The Mermaid shape's name when it is drawn as something else (a plain process step). */
  approximated?: string;
}

const BRACKETS: Readonly<Record<string, ShapeMapping>> = {
  '[]': { cls: 'process' },
  // Our process rectangle has rounded corners too.
  '()': { cls: 'process' },
  '([])': { cls: 'terminal' },
  '(())': { cls: 'terminal' },
  '((()))': { cls: 'process', approximated: 'double-circle' },
  '[[]]': { cls: 'subprocess' },
  '[()]': { cls: 'database' },
  '[//]': { cls: 'data' },
  '[/\\]': { cls: 'process', approximated: 'trapezoid' },
  '[\\\\]': { cls: 'process', approximated: 'lean-l' },
  '[\\/]': { cls: 'process', approximated: 'inv-trapezoid' },
  '{{}}': { cls: 'preparation' },
  '{}': { cls: 'condition' },
  '>]': { cls: 'process', approximated: 'odd' },
};

const NAMES: Readonly<Record<string, ShapeClass>> = {
  rect: 'process',
  rectangle: 'process',
  proc: 'process',
  process: 'process',
  diamond: 'condition',
  diam: 'condition',
  decision: 'condition',
  question: 'condition',
  stadium: 'terminal',
  terminal: 'terminal',
  pill: 'terminal',
  circle: 'terminal',
  circ: 'terminal',
  'lean-r': 'data',
  'lean-right': 'data',
  'in-out': 'data',
  subproc: 'subprocess',
  subprocess: 'subprocess',
  subroutine: 'subprocess',
  'fr-rect': 'subprocess',
  'framed-rectangle': 'subprocess',
  cyl: 'database',
  cylinder: 'database',
  database: 'database',
  db: 'database',
  hex: 'preparation',
  hexagon: 'preparation',
  prepare: 'preparation',
  doc: 'document',
  document: 'document',
};

export function shapeMapping(shape: ShapeSyntax | undefined): ShapeMapping {
  if (!shape) return { cls: 'process' };
  if (shape.open === '@') {
    const cls = NAMES[shape.name];
    if (cls) return { cls };
    return { cls: 'process', approximated: shape.name === '' ? '@{}' : shape.name };
  }
  // A slash shape is named by both of its slashes; the others by their brackets.
  const key = shape.open + shape.close;
  return BRACKETS[key] ?? { cls: 'process', approximated: key };
}

/** The record `type` of a shape class; Start/End for a terminal depends on its connections. */
export function typeOf(cls: ShapeClass, incoming: number, outgoing: number): string | undefined {
  switch (cls) {
    case 'process':
      return undefined;
    case 'terminal':
      if (incoming === 0) return 'input';
      if (outgoing === 0) return 'output';
      return undefined;
    default:
      return cls;
  }
}

/** The brackets the writer gives a record type, or null for the `@{ shape: doc }` form. */
export function bracketsFor(type: string | undefined): readonly [string, string] | null {
  switch (type) {
    case 'condition':
      return ['{', '}'];
    case 'input':
    case 'output':
      return ['([', '])'];
    case 'data':
      return ['[/', '/]'];
    case 'subprocess':
      return ['[[', ']]'];
    case 'database':
      return ['[(', ')]'];
    case 'preparation':
      return ['{{', '}}'];
    case 'document':
      return null;
    default:
      return ['[', ']'];
  }
}

/** The type a record draws as, with every process spelling (absent, `default`, unknown) as undefined. */
export function normalType(type: unknown): string | undefined {
  switch (type) {
    case 'input':
    case 'output':
    case 'condition':
    case 'data':
    case 'subprocess':
    case 'database':
    case 'preparation':
    case 'document':
      return type;
    default:
      return undefined;
  }
}
