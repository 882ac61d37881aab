import { describe, expect, it } from 'vitest';
import { clockTime, fileStamp, hoursMinutes } from './timeStamps';

describe('time stamps', () => {
  it.each([
    [new Date(2026, 0, 5, 7, 8, 9), '20260105_070809', '07:08:09', '07:08'],
    [new Date(2026, 11, 31, 23, 59, 59), '20261231_235959', '23:59:59', '23:59'],
    // A file name keeps its fixed width even for a clock set far back.
    [new Date(999, 2, 1, 0, 0, 0), '09990301_000000', '00:00:00', '00:00'],
  ])('%s is %s, %s and %s', (at, file, clock, short) => {
    expect([fileStamp(at), clockTime(at), hoursMinutes(at)]).toEqual([file, clock, short]);
  });
});
