import { describe, expect, it } from 'vitest';
import { plainEdgeStyle } from './edgeStyle';

describe('plainEdgeStyle', () => {
  it.each([
    [
      'known keys with plain values',
      { stroke: '#f00', strokeWidth: 3, strokeDasharray: '4 2', opacity: 0.5 },
      { stroke: '#f00', strokeWidth: 3, strokeDasharray: '4 2', opacity: 0.5 },
    ],
    [
      'colour functions',
      { stroke: 'rgb(1, 2, 3)', strokeOpacity: '50%' },
      { stroke: 'rgb(1, 2, 3)', strokeOpacity: '50%' },
    ],
    ['numeric keys (the page threw on them)', { 0: 'x', 1: 'y' }, undefined],
    ['unknown properties', { background: 'red', fill: 'red', animation: 'spin 1s', filter: 'blur(2px)' }, undefined],
    ['outside references', { stroke: 'url(https://example.org/a.svg#p)', strokeDasharray: 'url(#x)' }, undefined],
    [
      'declarations smuggled in a value',
      { stroke: 'red;background:url(https://e.org/x)', strokeWidth: '1}@import "x"' },
      undefined,
    ],
    ['a semicolon in a key', { 'stroke;fill': 'red' }, undefined],
    ['non-plain values', { stroke: { x: 1 }, strokeWidth: Infinity, opacity: null, strokeLinecap: '' }, undefined],
    ['escapes and quotes', { stroke: '\\75rl(x)', strokeLinejoin: '"round"' }, undefined],
    ['not a record', 'stroke:red', undefined],
    ['a list', ['red'], undefined],
  ])('%s', (_name, style, expected) => {
    expect(plainEdgeStyle(style)).toEqual(expected);
  });

  it('keeps the plain keys beside dropped ones', () => {
    expect(plainEdgeStyle({ stroke: 'url(x)', strokeWidth: 2, 0: 'x' })).toEqual({ strokeWidth: 2 });
  });
});
