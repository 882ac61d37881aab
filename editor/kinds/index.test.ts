import { describe, expect, it } from 'vitest';
import { EDGE_COMPONENTS, indexByType, NODE_COMPONENTS } from '.';

describe('the kind lists', () => {
  it('refuse a type listed twice', () => {
    expect(() => indexByType([{ type: 'a' }, { type: 'b' }, { type: 'a' }], 'node kind')).toThrow(
      'node kind "a" is listed twice',
    );
  });

  it('give the canvas a component for every record type the editor draws', () => {
    expect(Object.keys(NODE_COMPONENTS).sort()).toEqual(['condition', 'default', 'input', 'output']);
    expect(Object.keys(EDGE_COMPONENTS).sort()).toEqual([
      'default',
      'editable',
      'simplebezier',
      'smoothstep',
      'step',
      'straight',
    ]);
  });
});
