// Line breaking of canvas text, as the page's own text layout does it for the node labels (`pre-line`): a
// line break in the label starts a new line, other white space collapses, lines break at spaces and between
// CJK characters, and a word too long for the line runs over.

export interface TextFont {
  size: number;
  weight: number;
}

/** Text metrics of the page's font family (canvas 2D in the page, a fixed-width double in tests). */
export interface TextMeasurer {
  /** Advance width of the text without letter spacing. */
  width(text: string, font: TextFont): number;
  /** Ascent and descent of the font's line box content area. */
  extent(font: TextFont): { ascent: number; descent: number };
}

export interface TextEnv {
  measure: TextMeasurer;
  /** CSS font-family list of the page. */
  family: string;
  /** Letter spacing of the page text, in px. */
  letterSpacing: number;
  /** The page's line height in px (26.1, or 23.2 on a narrow page). */
  lineHeight: number;
}

const CJK = /[\u2E80-\u303F\u3040-\u30FF\u3100-\u9FFF\uAC00-\uD7AF\uF900-\uFAFF\uFE30-\uFE4F\uFF00-\uFFEF]/u;

/** Collapses white space as normal-flow text does. */
export function collapseSpace(text: string): string {
  return text.replace(/[ \t\n\r\f]+/g, ' ').trim();
}

/**
 * The label's own lines, each with its white space collapsed, as `white-space: pre-line` shows them: a
 * break at the very end adds no line.
 */
export function labelLines(text: string): string[] {
  const lines = text.split(/\r\n|\r|\n/).map(collapseSpace);
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

/** Words between which a line may break; `space` tells whether a blank separates a word from the one before. */
function breakUnits(text: string): { word: string; space: boolean }[] {
  const units: { word: string; space: boolean }[] = [];
  let word = '';
  let space = false;
  const flush = () => {
    if (word !== '') units.push({ word, space });
    word = '';
    space = false;
  };
  for (const ch of text) {
    if (ch === ' ') {
      flush();
      space = units.length > 0;
    } else if (CJK.test(ch)) {
      const before = space;
      flush();
      units.push({ word: ch, space: before });
    } else {
      word += ch;
    }
  }
  flush();
  return units;
}

/** Width of one line as laid out: advances plus letter spacing after every character. */
export function lineWidth(line: string, font: TextFont, env: Pick<TextEnv, 'measure' | 'letterSpacing'>): number {
  return env.measure.width(line, font) + env.letterSpacing * [...line].length;
}

/**
 * A word wider than the line cut into pieces that fit, as the page breaks it (`overflow-wrap: anywhere`):
 * as many characters on each line as fit, at least one. The last piece may take more words after it.
 */
function cutWord(
  word: string,
  maxWidth: number,
  font: TextFont,
  env: Pick<TextEnv, 'measure' | 'letterSpacing'>,
): string[] {
  const pieces: string[] = [];
  let piece = '';
  for (const ch of word) {
    if (piece !== '' && lineWidth(piece + ch, font, env) > maxWidth + 0.01) {
      pieces.push(piece);
      piece = '';
    }
    piece += ch;
  }
  pieces.push(piece);
  return pieces;
}

/**
 * Greedy line breaking into lines no wider than `maxWidth`: at spaces and between CJK characters, and
 * inside a word only when the word alone is wider than a line; each of the label's own lines is broken by
 * itself.
 */
export function wrapText(
  text: string,
  maxWidth: number,
  font: TextFont,
  env: Pick<TextEnv, 'measure' | 'letterSpacing'>,
): string[] {
  return labelLines(text).flatMap((line) => wrapLine(line, maxWidth, font, env));
}

function wrapLine(
  text: string,
  maxWidth: number,
  font: TextFont,
  env: Pick<TextEnv, 'measure' | 'letterSpacing'>,
): string[] {
  const units = breakUnits(text);
  if (units.length === 0) return [''];
  const lines: string[] = [];
  let line = '';
  const startLine = (word: string) => {
    const pieces = lineWidth(word, font, env) > maxWidth + 0.01 ? cutWord(word, maxWidth, font, env) : [word];
    lines.push(...pieces.slice(0, -1));
    line = pieces[pieces.length - 1];
  };
  for (const { word, space } of units) {
    if (line === '') {
      startLine(word);
      continue;
    }
    const candidate = line + (space ? ' ' : '') + word;
    if (lineWidth(candidate, font, env) <= maxWidth + 0.01) line = candidate;
    else {
      lines.push(line);
      startLine(word);
    }
  }
  lines.push(line);
  return lines;
}
