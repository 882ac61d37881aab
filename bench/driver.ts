// The benchmarks' session on one start of a host binary: the tests' WebDriver session, keeping the host's
// PLOTMARCH_TRACE lines from the program's standard error.
import { DriverSession, type AppHome } from '../e2e/shared/webdriver';
import { parseTrace, type TraceEvent } from './trace';

/** Epoch ms of a CLOCK_MONOTONIC reading in ms (Node's hrtime runs on the host's trace clock). */
export function monotonicToEpoch(): (ms: number) => number {
  const offset = Date.now() - Number(process.hrtime.bigint()) / 1e6;
  return (ms) => ms + offset;
}

export class HostSession extends DriverSession {
  private traceText = '';
  private partial = '';

  static async start(home: AppHome, binary: string, args: string[] = []): Promise<HostSession> {
    const session = new HostSession();
    await session.open({
      binary,
      args,
      env: { ...home.env, PLOTMARCH_TRACE: '1' },
      onStderr: (chunk) => session.keepTrace(chunk),
      // A large start-up page may take long under load; it is asked often, its load is not what is timed.
      pageTimeout: 300_000,
      pageInterval: 25,
    });
    return session;
  }

  private keepTrace(chunk: string) {
    const lines = (this.partial + chunk).split('\n');
    this.partial = lines.pop()!;
    // Only the trace is kept; the web process's console lines may be many.
    this.traceText += lines
      .filter((line) => line.startsWith('plotmarch-trace '))
      .map((line) => line + '\n')
      .join('');
  }

  /** The host's trace lines so far, times on the monotonic clock. */
  trace(): TraceEvent[] {
    return parseTrace(this.traceText);
  }
}
