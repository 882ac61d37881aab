// A WebKitWebDriver session on one start of a host binary, for the benchmarks: like the tests' session, but
// it keeps the program's standard error (the host's PLOTMARCH_TRACE lines) and knows the program's process.
import { spawn, type ChildProcess } from 'node:child_process';
import { freePort, type AppHome } from '../e2e/host/app';
import { parseTrace, type TraceEvent } from './trace';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Epoch ms of a CLOCK_MONOTONIC reading in ms (Node's hrtime runs on the host's trace clock). */
export function monotonicToEpoch(): (ms: number) => number {
  const offset = Date.now() - Number(process.hrtime.bigint()) / 1e6;
  return (ms) => ms + offset;
}

export class HostSession {
  private constructor(
    private readonly driver: ChildProcess,
    private readonly stderr: { text: string },
    private readonly base: string,
    private readonly id: string,
  ) {}

  static async start(home: AppHome, binary: string, args: string[] = []): Promise<HostSession> {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: { ...home.env, PLOTMARCH_TRACE: '1' },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    const stderr = { text: '' };
    let partial = '';
    driver.stderr!.setEncoding('utf8');
    driver.stderr!.on('data', (chunk: string) => {
      const lines = (partial + chunk).split('\n');
      partial = lines.pop()!;
      // Only the trace is kept; the web process's console lines may be many.
      stderr.text += lines
        .filter((line) => line.startsWith('plotmarch-trace '))
        .map((line) => line + '\n')
        .join('');
    });
    const base = `http://127.0.0.1:${port}`;
    for (let i = 0; ; i++) {
      try {
        if ((await fetch(`${base}/status`)).ok) break;
      } catch {
        if (i > 200) throw new Error('WebKitWebDriver did not start');
      }
      await sleep(50);
    }
    const created = await send(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    const session = new HostSession(driver, stderr, base, (created as { sessionId: string }).sessionId);
    for (let i = 0; i < 12_000; i++) {
      const state = await session.run<string>('return document.readyState + " " + location.href');
      if (state.startsWith('complete plotmarch://app/')) return session;
      await sleep(25);
    }
    await session.stop();
    throw new Error('the page did not load');
  }

  /** The host's trace lines so far, times on the monotonic clock. */
  trace(): TraceEvent[] {
    return parseTrace(this.stderr.text);
  }

  get driverPid(): number {
    return this.driver.pid!;
  }

  async run<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await send(this.base, 'POST', `/session/${this.id}/execute/sync`, { script, args })) as T;
  }

  async runAsync<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await send(this.base, 'POST', `/session/${this.id}/execute/async`, { script, args })) as T;
  }

  /** Sets the driver's script timeout (async scripts that wait long, such as opening 5,000 nodes). */
  async scriptTimeout(ms: number): Promise<void> {
    await send(this.base, 'POST', `/session/${this.id}/timeouts`, { script: ms });
  }

  async stop(): Promise<void> {
    await send(this.base, 'DELETE', `/session/${this.id}`).catch(() => undefined);
    this.driver.kill();
    if (this.driver.exitCode === null) await new Promise((r) => this.driver.once('exit', r));
  }
}

async function send(base: string, method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = (await response.json()) as { value: unknown };
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value).slice(0, 300)}`);
  return json.value;
}
