import { describe, expect, it } from 'vitest';
import { createStatusLifetime, type Timers } from './statusLifetime';

function fakeClock() {
  let now = 0;
  let next = 1;
  const pending = new Map<number, { at: number; fn: () => void }>();
  const timers: Timers = {
    setTimeout(fn, ms) {
      const id = next++;
      pending.set(id, { at: now + ms, fn });
      return id;
    },
    clearTimeout(handle) {
      pending.delete(handle as number);
    },
  };
  const advance = (ms: number) => {
    const end = now + ms;
    for (;;) {
      const due = [...pending.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
      if (!due) break;
      pending.delete(due[0]);
      now = due[1].at;
      due[1].fn();
    }
    now = end;
  };
  return { timers, advance, pending, now: () => now };
}

/** Runs a script of [time, text] updates and reports when each text expired. */
function run(script: [number, string | null][], until: number) {
  const clock = fakeClock();
  const expired: [number, string][] = [];
  const life = createStatusLifetime(clock.timers, (text) => expired.push([clock.now(), text]));
  for (const [at, text] of script) {
    clock.advance(at - clock.now());
    life.update(text);
  }
  clock.advance(until - clock.now());
  return expired;
}

describe('status message lifetime', () => {
  it.each<[string, [number, string | null][], [number, string][]]>([
    ['a message lives 3 s', [[0, 'Saved a (1)']], [[3000, 'Saved a (1)']]],
    [
      'a different text restarts the period',
      [
        [0, 'A'],
        [2000, 'B'],
      ],
      [[5000, 'B']],
    ],
    [
      'the same text neither replaces nor extends it',
      [
        [0, 'A'],
        [2000, 'A'],
      ],
      [[3000, 'A']],
    ],
    [
      'a cleared message stops its timer',
      [
        [0, 'A'],
        [1000, null],
      ],
      [],
    ],
    [
      'the same text after expiry shows again',
      [
        [0, 'A'],
        [3500, 'A'],
      ],
      [
        [3000, 'A'],
        [6500, 'A'],
      ],
    ],
  ])('%s', (_name, script, expected) => {
    expect(run(script, 10_000)).toEqual(expected);
  });

  it('dispose cancels the pending period', () => {
    const clock = fakeClock();
    const expired: string[] = [];
    const life = createStatusLifetime(clock.timers, (t) => expired.push(t));
    life.update('A');
    life.dispose();
    clock.advance(5000);
    expect(expired).toEqual([]);
    expect(clock.pending.size).toBe(0);
  });
});
