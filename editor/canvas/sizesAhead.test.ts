import { describe, expect, it } from 'vitest';
import type { FlowNode } from '../model/records';
import type { TextEnv } from '../drawing/textLayout';
import { sizedAhead } from './sizesAhead';

// Every character half the font size wide.
const env: TextEnv = {
  measure: {
    width: (t, font) => [...t].length * font.size * 0.5,
    extent: (font) => ({ ascent: font.size * 0.9, descent: font.size * 0.3 }),
  },
  family: 'sans-serif',
  letterSpacing: 0,
  lineHeight: 26.1,
};

const node = (type: string | undefined, label: string, measured?: unknown): FlowNode => ({
  id: 'n',
  ...(type ? { type } : {}),
  data: { label },
  position: { x: 0, y: 0 },
  ...(measured !== undefined ? { measured: measured as FlowNode['measured'] } : {}),
});

const long = 'validate the payment record before the invoice is signed and sent to the customer';

describe('sizes given ahead', () => {
  it.each([
    ['a one-line rectangle, its 48.1 px rounded as the page reads it', node(undefined, 'Check'), 150, 48, true],
    ['a rectangle of six lines of 26.1 px, 178.6 px', node('input', long), 150, 179, true],
    ['a size carried in the record stays', node(undefined, 'Check', { width: 150, height: 74 }), 150, 74, false],
    ['a size that is no size is replaced', node(undefined, 'Check', { width: 0, height: 48 }), 150, 48, true],
    ['the diamond at its base size', node('condition', 'Decision'), 140, 80, true],
  ])('%s', (_name, record, width, height, fresh) => {
    const ahead = sizedAhead(record, env, 12);
    expect(ahead.measured).toEqual({ width, height });
    expect(ahead.fresh).toBe(fresh);
  });

  it('puts handles 4 px beyond the middle of each side of the box as laid out, fractions kept', () => {
    // 48.1 px high (the page lays out 26.1 px lines); handles 12 px across.
    const { handles } = sizedAhead(node(undefined, 'Check'), env, 12);
    expect(handles).toEqual([
      { id: null, type: 'target', position: 'top', x: 69, y: -10, width: 12, height: 12 },
      { id: null, type: 'source', position: 'bottom', x: 69, y: expect.closeTo(46.1, 6), width: 12, height: 12 },
      { id: 'left-in', type: 'target', position: 'left', x: -10, y: expect.closeTo(18.05, 6), width: 12, height: 12 },
      { id: 'left-out', type: 'source', position: 'left', x: -10, y: expect.closeTo(18.05, 6), width: 12, height: 12 },
      { id: 'right-in', type: 'target', position: 'right', x: 148, y: expect.closeTo(18.05, 6), width: 12, height: 12 },
      {
        id: 'right-out',
        type: 'source',
        position: 'right',
        x: 148,
        y: expect.closeTo(18.05, 6),
        width: 12,
        height: 12,
      },
    ]);
    // A kind with fewer handles gives only its own; the style's diameter moves them.
    expect(sizedAhead(node('output', 'End'), env, 9).handles).toEqual([
      { id: null, type: 'target', position: 'top', x: 70.5, y: -8.5, width: 9, height: 9 },
    ]);
  });

  it('sizes each label and kind for itself, however often the same label was sized before', () => {
    const short = sizedAhead(node(undefined, 'Check'), env, 12).measured;
    expect(sizedAhead(node(undefined, long), env, 12).measured).not.toEqual(short);
    expect(sizedAhead(node('condition', 'Check'), env, 12).measured).toEqual({ width: 140, height: 80 });
    expect(sizedAhead(node('document', 'Check'), env, 12).measured.width).toBe(160);
    expect(sizedAhead(node(undefined, 'Check'), env, 12).measured).toEqual(short);
    // The same label under other text metrics (a narrow page's lines) is sized with those.
    expect(sizedAhead(node(undefined, 'Check'), { ...env, lineHeight: 23.2 }, 12).measured).toEqual({
      width: 150,
      height: 45,
    });
  });
});
