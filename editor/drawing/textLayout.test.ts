import { describe, expect, it } from 'vitest';
import { collapseSpace, lineWidth, wrapText, type TextMeasurer } from './textLayout';

/** Every character is 10 px wide at size 13. */
const measure: TextMeasurer = {
  width: (text) => [...text].length * 10,
  extent: (font) => ({ ascent: font.size * 0.9, descent: font.size * 0.25 }),
};
const env = { measure, letterSpacing: 0 };
const font = { size: 13, weight: 500 };

describe('text wrapping', () => {
  it.each([
    ['fits on one line', 'Process', 112, ['Process']],
    ['breaks at the last space that fits', 'aaaa bbbb cccc', 95, ['aaaa bbbb', 'cccc']],
    ['exact fit stays on the line', 'aaaa bbbbbb', 110, ['aaaa bbbbbb']],
    ['a long word is cut where the line ends', 'a bbbbbbbbbbbbbbbb c', 112, ['a', 'bbbbbbbbbbb', 'bbbbb c']],
    ['a first word longer than two lines', 'https://example.org/a/b', 80, ['https://', 'example.', 'org/a/b']],
    ['a word that fits a line alone is not cut', 'aaaa bbbbbbbbbbb', 112, ['aaaa', 'bbbbbbbbbbb']],
    ['a line narrower than a character keeps one per line', 'abc', 5, ['a', 'b', 'c']],
    ['white space collapses within a line', '  one \t two  ', 112, ['one two']],
    ['a line break starts a new line', '  one \n\t two  ', 112, ['one', 'two']],
    ['each line is wrapped by itself', 'aaaa bbbb\ncc', 95, ['aaaa bbbb', 'cc']],
    ['an empty line between lines stays', 'a\n\nb', 112, ['a', '', 'b']],
    ['a break at the very end adds no line', 'a\r\n', 112, ['a']],
    ['CJK breaks between characters', '开始处理流程', 30, ['开始处', '理流程']],
    ['Latin after CJK may start a line', '流程abc', 30, ['流程', 'abc']],
    ['empty text is one empty line', '', 112, ['']],
  ])('%s', (_name, text, width, lines) => {
    expect(wrapText(text, width, font, env)).toEqual(lines);
  });

  it('counts letter spacing after every character when deciding a break', () => {
    // 11 characters: 110 px of advances plus 11 × 0.18 = 111.98 fits 112; 12 would not.
    expect(wrapText('aaaaa bbbbb', 112, font, { measure, letterSpacing: 0.18 })).toEqual(['aaaaa bbbbb']);
    expect(wrapText('aaaaa bbbbbb', 112, font, { measure, letterSpacing: 0.18 })).toEqual(['aaaaa', 'bbbbbb']);
    expect(lineWidth('ab', font, { measure, letterSpacing: 0.5 })).toBe(21);
  });

  it('collapses like normal-flow text', () => {
    expect(collapseSpace(' a  b\n')).toBe('a b');
  });
});
