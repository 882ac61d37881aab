import { describe, expect, it } from 'vitest';
import { PressGate } from './pressGate';

describe('press gate', () => {
  it.each([
    ['no press (keyboard moves pass)', [], false],
    ['a press that has not moved', [['down', 10, 10]], true],
    [
      'a move of exactly 1 px is still a click',
      [
        ['down', 10, 10],
        ['move', 11, 10],
      ],
      true,
    ],
    [
      'a move beyond 1 px starts the drag',
      [
        ['down', 10, 10],
        ['move', 11, 11],
      ],
      false,
    ],
    [
      'back within 1 px after a drag began stays a drag',
      [
        ['down', 10, 10],
        ['move', 14, 10],
        ['move', 10, 10],
      ],
      false,
    ],
    ['after the release nothing is held', [['down', 10, 10], ['up']], false],
    ['a new press starts over', [['down', 0, 0], ['move', 9, 0], ['up'], ['down', 50, 50]], true],
  ] as const)('%s', (_name, steps, holding) => {
    const gate = new PressGate();
    for (const [kind, x, y] of steps as readonly (readonly [string, number?, number?])[]) {
      if (kind === 'down') gate.down(x!, y!);
      else if (kind === 'move') gate.move(x!, y!);
      else gate.up();
    }
    expect(gate.holding()).toBe(holding);
  });
});

describe('press gate: reports held back during the press', () => {
  it.each([
    [
      'handed out by the move that starts the drag, latest only',
      [
        ['hold', 'a'],
        ['hold', 'b'],
        ['move', 12, 10],
      ],
      ['b'],
    ],
    [
      'not handed out by a move within 1 px',
      [
        ['hold', 'a'],
        ['move', 11, 10],
      ],
      [],
    ],
    ['an empty report keeps the one before', [['hold', 'a'], ['hold'], ['move', 12, 10]], ['a']],
    [
      'handed out once',
      [
        ['hold', 'a'],
        ['move', 12, 10],
        ['move', 20, 10],
      ],
      [],
    ],
    ['dropped by the release', [['hold', 'a'], ['up'], ['down', 10, 10], ['move', 12, 10]], []],
    [
      'dropped by a new press',
      [
        ['hold', 'a'],
        ['down', 10, 10],
        ['move', 12, 10],
      ],
      [],
    ],
  ] as const)('%s', (_name, steps, released) => {
    const gate = new PressGate<string>();
    gate.down(10, 10);
    let out: string[] = [];
    for (const [kind, a, b] of steps as readonly (readonly [string, (string | number)?, number?])[]) {
      if (kind === 'hold') gate.hold(a === undefined ? [] : [a as string]);
      else if (kind === 'down') gate.down(a as number, b!);
      else if (kind === 'up') gate.up();
      else out = gate.move(a as number, b!);
    }
    expect(out).toEqual(released);
  });
});
