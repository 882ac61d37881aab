// Pieces of SVG text shared by the export's drawings: escaping, attributes and lines of text.
import type { TextEnv, TextFont } from './textLayout';

/** Shortest text that reads back to the same double; integers without a point. */
export function formatNumber(value: number): string {
  return Object.is(value, -0) ? '0' : String(value);
}

const num = formatNumber;

/** Id of the nodes' drop shadow filter in the picture's definitions. */
export const SHADOW_ID = 'pm-node-shadow';

/** Text as XML character data; characters XML cannot hold at all are dropped so the file stays readable. */
export function escapeXml(text: string): string {
  return text
    .replace(
      // eslint-disable-next-line no-control-regex -- these control characters are exactly what XML 1.0 forbids
      /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g,
      '',
    )
    .replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

export function attrs(values: Record<string, string | number | undefined>): string {
  let out = '';
  for (const [key, value] of Object.entries(values)) {
    if (value === undefined) continue;
    out += ` ${key}="${escapeXml(typeof value === 'number' ? num(value) : value)}"`;
  }
  return out;
}

export function fontAttrs(font: TextFont, env: TextEnv) {
  return {
    'font-family': env.family,
    'font-size': font.size,
    'font-weight': font.weight,
    'letter-spacing': env.letterSpacing || undefined,
  };
}

/** Baseline of a line of text centred in a line box of height `lineHeight` starting at `top`. */
export function baseline(top: number, lineHeight: number, font: TextFont, env: TextEnv): number {
  const { ascent, descent } = env.measure.extent(font);
  return top + (lineHeight - (ascent + descent)) / 2 + ascent;
}

export function textLines(
  lines: string[],
  cx: number,
  top: number,
  lineHeight: number,
  font: TextFont,
  fill: string,
  env: TextEnv,
): string {
  let out = `<text${attrs({ ...fontAttrs(font, env), fill, 'text-anchor': 'middle' })}>`;
  lines.forEach((line, i) => {
    out += `<tspan${attrs({ x: cx, y: baseline(top + i * lineHeight, lineHeight, font, env) })}>${escapeXml(line)}</tspan>`;
  });
  return `${out}</text>`;
}

/**
 * The connection's known stroke properties with plain values as inline CSS, leaving out the keys the
 * drawing decides itself; nothing else of the file's `style` reaches the picture.
 */
export function styleText(
  style: Record<string, string | number> | undefined,
  skip: readonly string[],
): string | undefined {
  if (!style) return undefined;
  const parts: string[] = [];
  for (const [key, value] of Object.entries(style)) {
    if (!skip.includes(key)) parts.push(`${kebab(key)}:${String(value)}`);
  }
  return parts.length ? parts.join(';') : undefined;
}

function kebab(key: string): string {
  return key.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`);
}
