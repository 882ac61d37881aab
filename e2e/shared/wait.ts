// Waiting, for the tests and the benchmarks alike: plain promises, no test runner needed (the benchmark
// runner bundles these helpers without one).

/**
 * Resolves after `ms`. Only for waits where time itself is the point (a pause an outside program needs and
 * nobody can observe, a time limit, a figure taken after a set delay); a condition is awaited with
 * `waitUntil` instead.
 */
export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Polls `probe` until it gives a value (not undefined) and returns it; a probe that throws counts as not yet.
 * Fails naming `what` after `timeout` ms, with the probe's last error as the cause.
 */
export async function waitUntil<T>(
  probe: () => T | undefined | Promise<T | undefined>,
  what: string,
  { timeout = 10_000, interval = 50 } = {},
): Promise<T> {
  const end = Date.now() + timeout;
  let cause: unknown = new Error(`not yet: ${what}`);
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch (error) {
      cause = error;
    }
    if (Date.now() >= end) throw new Error(`timed out after ${timeout} ms waiting for ${what}`, { cause });
    await sleep(interval);
  }
}
