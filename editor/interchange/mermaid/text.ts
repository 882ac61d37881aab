// Label text between Mermaid's written form and the plain text a record holds.

const NAMED: Readonly<Record<string, string>> = {
  quot: '"',
  amp: '&',
  lt: '<',
  gt: '>',
  apos: "'",
  nbsp: '\u00a0',
  num: '#',
};

export interface DecodedText {
  text: string;
  /** A "`...`" markdown string: shown as plain text. */
  markdown: boolean;
}

/** Quotes off, `#name;`/`#123;` entities and `<br>` line breaks read; other text exactly as written. */
export function decodeText(raw: string): DecodedText {
  let text = raw.trim();
  let markdown = false;
  if (text.length >= 2 && text.startsWith('"') && text.endsWith('"')) {
    text = text.slice(1, -1);
    if (text.length >= 2 && text.startsWith('`') && text.endsWith('`')) {
      text = text.slice(1, -1);
      markdown = true;
    }
  }
  text = text.replace(/<br\s*\/?>/gi, '\n');
  text = text.replace(/#(\w+);/g, (whole, name: string) => {
    if (/^\d+$/.test(name)) {
      const code = Number(name);
      return code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return NAMED[name] ?? whole;
  });
  return { text, markdown };
}

// Plain words (any script), digits, blanks between them and a little punctuation need no quotes.
// Emoji joiners and variation selectors go with the emoji they join.
const WORD = String.raw`(?:[\p{L}\p{N}\p{Extended_Pictographic}_,.!?:]|\u200d|\ufe0f)+`;
const PLAIN = new RegExp(`^${WORD}(?: ${WORD})*$`, 'u');

/** The text in Mermaid's form: bare when plain, else quoted with entities; decodes back to `text`. */
export function encodeText(text: string): string {
  if (PLAIN.test(text) && !/^fa:/.test(text)) return text;
  const body = text
    .replace(/#/g, '#35;')
    .replace(/"/g, '#quot;')
    .replace(/</g, '#lt;')
    .replace(/>/g, '#gt;')
    // A text in backticks would read back as a markdown string.
    .replace(/`/g, '#96;')
    .replace(/\r?\n/g, '<br>');
  return `"${body}"`;
}
