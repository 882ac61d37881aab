// A connection's `style` record comes from the file as it was written there. Only stroke properties
// with plain values are drawn (on the canvas and in exports): anything else could break the drawing
// (numeric keys make the page throw) or pull an outside resource into a picture (url(...), @import).

/** The style keys a connection may carry, as the canvas component names them. */
const EDGE_STYLE_KEYS: ReadonlySet<string> = new Set([
  'stroke',
  'strokeWidth',
  'strokeDasharray',
  'strokeDashoffset',
  'strokeOpacity',
  'strokeLinecap',
  'strokeLinejoin',
  'opacity',
]);

/** Words, numbers with units, #hex, lists of them, and colour functions of plain numbers. */
const PLAIN_VALUE =
  /^(?:[\w#.%+-]+|(?:rgba?|hsla?)\([\d\s.,%/+-]*\))(?:[\s,]+(?:[\w#.%+-]+|(?:rgba?|hsla?)\([\d\s.,%/+-]*\)))*$/i;

function plainValue(value: unknown): string | number | undefined {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value !== 'string') return undefined;
  const text = value.trim();
  return text.length > 0 && text.length <= 100 && PLAIN_VALUE.test(text) ? text : undefined;
}

/** The known stroke properties of `style` whose values are plain; undefined when none is left. */
export function plainEdgeStyle(style: unknown): Record<string, string | number> | undefined {
  if (typeof style !== 'object' || style === null || Array.isArray(style)) return undefined;
  let out: Record<string, string | number> | undefined;
  for (const [key, raw] of Object.entries(style)) {
    if (!EDGE_STYLE_KEYS.has(key)) continue;
    const value = plainValue(raw);
    if (value === undefined) continue;
    (out ??= {})[key] = value;
  }
  return out;
}
