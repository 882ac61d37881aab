import { describe, expect, it } from 'vitest';
import { PressGate } from './pressGate';

describe('press gate', () => {
  it.each([
    ['no press (keyboard moves pass)', [], false],
    ['a press that has not moved', [['down', 10, 10]], true],
    ['a move of exactly 1 px is still a click', [['down', 10, 10], ['move', 11, 10]], true],
    ['a move beyond 1 px starts the drag', [['down', 10, 10], ['move', 11, 11]], false],
    ['back within 1 px after a drag began stays a drag', [['down', 10, 10], ['move', 14, 10], ['move', 10, 10]], false],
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
