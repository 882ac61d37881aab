// The text environment of the unit tests: fixed-width characters (half the font size each) and a fixed
// extent, so sizes and line breaks come out the same on every machine (no fonts, no canvas).
import type { TextEnv, TextMeasurer } from './textLayout';

export const FIXED_WIDTH: TextMeasurer = {
  width: (text, font) => [...text].length * font.size * 0.5,
  extent: (font) => ({ ascent: font.size * 0.9, descent: font.size * 0.3 }),
};

export const FIXED_TEXT: TextEnv = {
  measure: FIXED_WIDTH,
  family: 'sans-serif',
  letterSpacing: 0,
  lineHeight: 26.1,
};
