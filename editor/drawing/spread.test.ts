import { describe, expect, it } from 'vitest';
import { arrowSpread, spreadPoint } from './spread';

const e = (id: string, target: string, targetHandle?: string | null) => ({ id, target, targetHandle });

describe('arrowSpread', () => {
  it.each<[string, ReturnType<typeof e>[], [string, number][]]>([
    ['one connection per point: none moves', [e('a', 'n'), e('b', 'm')], []],
    [
      'two into one point: 5 px each way',
      [e('a', 'n'), e('b', 'n')],
      [
        ['a', -5],
        ['b', 5],
      ],
    ],
    [
      'three: the middle one stays',
      [e('a', 'n'), e('b', 'n'), e('c', 'n')],
      [
        ['a', -10],
        ['b', 0],
        ['c', 10],
      ],
    ],
    [
      'a missing, a null and an absent id name the same point',
      [e('a', 'n', null), e('b', 'n')],
      [
        ['a', -5],
        ['b', 5],
      ],
    ],
    ['different points of one node are apart already', [e('a', 'n', 'left-in'), e('b', 'n')], []],
  ])('%s', (_, edges, expected) => {
    expect([...arrowSpread(edges)]).toEqual(expected);
  });
});

describe('spreadPoint', () => {
  it.each([
    ['top', { x: 15, y: 0 }],
    ['bottom', { x: 15, y: 0 }],
    ['left', { x: 10, y: 5 }],
    ['right', { x: 10, y: 5 }],
  ] as const)('moves along the %s side', (side, expected) => {
    expect(spreadPoint({ x: 10, y: 0 }, side, 5)).toEqual(expected);
  });
});
