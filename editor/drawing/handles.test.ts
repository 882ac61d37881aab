import { describe, expect, it } from 'vitest';
import type { Side } from './geometry';
import { attachPoint, handleInUse, usedHandles, usedKey, handleLook } from './handles';
import { findHandle, handlesOf, nodeType } from '../kinds';

describe('handles', () => {
  it.each([
    [
      'default',
      [
        'target:top',
        'source:bottom',
        'target:left:left-in',
        'source:left:left-out',
        'target:right:right-in',
        'source:right:right-out',
      ],
    ],
    [
      'condition',
      [
        'target:top',
        'source:bottom',
        'target:left:left-in',
        'source:left:left-out',
        'target:right:right-in',
        'source:right:right-out',
      ],
    ],
    ['input', ['source:bottom']],
    ['output', ['target:top']],
  ] as const)('%s nodes have their handles in drawing order', (kind, expected) => {
    expect(handlesOf(kind).map((h) => [h.role, h.side, ...(h.id ? [h.id] : [])].join(':'))).toEqual(expected);
  });

  it.each([
    [undefined, 'default'],
    ['default', 'default'],
    ['input', 'input'],
    ['output', 'output'],
    ['condition', 'condition'],
    ['group', 'default'],
    [42, 'default'],
  ])('type %s is drawn as %s', (type, kind) => {
    expect(nodeType(type)).toBe(kind);
  });

  it.each([
    ['solid-black', 12],
    ['hollow-black', 9],
    ['light-gray', 12],
    ['neon', 12],
    [undefined, 12],
  ])('style %s has an outer diameter of %s', (style, size) => {
    expect(handleLook(style).size).toBe(size);
  });

  it.each<[Side, number, { x: number; y: number }]>([
    ['top', 12, { x: 75, y: -10 }],
    ['bottom', 12, { x: 75, y: 58 }],
    ['left', 12, { x: -10, y: 24 }],
    ['right', 12, { x: 160, y: 24 }],
    ['bottom', 9, { x: 75, y: 56.5 }],
    ['right', 9, { x: 158.5, y: 24 }],
  ])('on a 150 × 48 box the %s handle (size %s) attaches at %o', (side, size, point) => {
    expect(attachPoint(side, 150, 48, size)).toEqual(point);
  });

  it('a connection uses a handle by node, role and id; absent and null name the unnamed handle, "" none', () => {
    const edges = [
      { source: 'a', target: 'b' },
      { source: 'b', target: 'c', sourceHandle: 'right-out', targetHandle: null },
      { source: 'c', target: 'd', sourceHandle: '', targetHandle: 'left-in' },
    ];
    const cases: [string, string | null, 'source' | 'target', boolean][] = [
      ['a', null, 'source', true],
      ['a', null, 'target', false],
      ['b', null, 'target', true],
      ['b', 'right-out', 'source', true],
      ['b', null, 'source', false],
      ['c', null, 'target', true],
      ['c', null, 'source', false],
      ['d', 'left-in', 'target', true],
      ['d', null, 'target', false],
    ];
    const set = usedHandles(edges);
    for (const [node, id, role, used] of cases) {
      expect(handleInUse(edges, node, { id, role }), `${node} ${id} ${role}`).toBe(used);
      expect(set.has(usedKey(node, role, id)), `set: ${node} ${id} ${role}`).toBe(used);
    }
  });

  it('finds the handle a connection end names', () => {
    expect(findHandle('default', 'source', null)?.side).toBe('bottom');
    expect(findHandle('default', 'source', '')?.side).toBe('bottom');
    expect(findHandle('default', 'target', 'left-in')?.side).toBe('left');
    expect(findHandle('default', 'target', 'left-out')).toBeNull();
    expect(findHandle('input', 'target', null)).toBeNull();
    expect(findHandle('output', 'target', undefined)?.side).toBe('top');
  });
});
