// A WebKitWebDriver session on one start of a host binary under the current X display: the real-program
// tests (`e2e/host/app.ts`) and the benchmarks (`bench/driver.ts`) both drive the program through it.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitUntil } from './wait';

/** The program under test: the build's own, or another build named in PLOTMARCH_BINARY. */
export const BINARY = process.env.PLOTMARCH_BINARY ?? fileURLToPath(new URL('../../build/plotmarch', import.meta.url));

/** A TCP port free on the loopback interface at the time of asking. */
export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

/** A home of its own for the program: its XDG data, cache and configuration folders live here. */
export class AppHome {
  readonly dir = mkdtempSync(join(tmpdir(), 'plotmarch-home-'));
  readonly env: NodeJS.ProcessEnv = {
    ...process.env,
    PLOTMARCH_AUTOMATION: '1',
    GSETTINGS_BACKEND: 'memory',
    XDG_DATA_HOME: join(this.dir, 'data'),
    XDG_CACHE_HOME: join(this.dir, 'cache'),
    XDG_CONFIG_HOME: join(this.dir, 'config'),
  };
  remove() {
    // The web process may still be writing its caches while it exits.
    try {
      rmSync(this.dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch {
      // Left for the system's temporary-file cleaning.
    }
  }
}

export interface DriverStart {
  binary: string;
  args?: string[];
  /** The driver's environment, which the program inherits. */
  env: NodeJS.ProcessEnv;
  /** Takes the driver's standard error (the program's too) as it comes; without it, it is dropped. */
  onStderr?: (text: string) => void;
  /** How long the page may take to load, and how often it is asked meanwhile. */
  pageTimeout?: number;
  pageInterval?: number;
}

interface Link {
  driver: ChildProcess;
  base: string;
  id: string;
}

/** One driver process and its session; made first, then `open`ed (so a suite can hand it out before it runs). */
export class DriverSession {
  private link: Link | undefined;

  /** Starts WebKitWebDriver, starts the program in a session and waits until its page's entry document has run. */
  async open(start: DriverStart): Promise<void> {
    if (this.link) throw new Error('the session is already open');
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: start.env,
      stdio: ['ignore', 'ignore', start.onStderr ? 'pipe' : 'ignore'],
    });
    if (start.onStderr) {
      driver.stderr!.setEncoding('utf8');
      driver.stderr!.on('data', start.onStderr);
    }
    const base = `http://127.0.0.1:${port}`;
    try {
      await waitUntil(
        () =>
          fetch(`${base}/status`).then(
            (status) => (status.ok ? true : undefined),
            () => undefined,
          ),
        'WebKitWebDriver to start',
        { timeout: 30_000, interval: 50 },
      );
      const created = await send(base, 'POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: start.binary, args: start.args ?? [] } } },
      });
      this.link = { driver, base, id: (created as { sessionId: string }).sessionId };
    } catch (error) {
      await endProcess(driver);
      throw error;
    }
    try {
      // The page loads by itself.
      await waitUntil(
        async () => {
          const state = await this.run<string>('return document.readyState + " " + location.href');
          return state.startsWith('complete plotmarch://app/') ? true : undefined;
        },
        'the page to load',
        { timeout: start.pageTimeout ?? 60_000, interval: start.pageInterval ?? 50 },
      );
    } catch (error) {
      await this.stop();
      throw error;
    }
  }

  get isOpen(): boolean {
    return this.link !== undefined;
  }

  private get connection(): Link {
    if (!this.link) throw new Error('the program is not started yet');
    return this.link;
  }

  /** The driver's process (the program is its child). */
  get driverPid(): number {
    return this.connection.driver.pid!;
  }

  /** Runs a synchronous script in the page and returns its value. */
  async run<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await this.request('POST', '/execute/sync', { script, args })) as T;
  }

  /** Runs a script whose last argument is the callback for its result. */
  async runAsync<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await this.request('POST', '/execute/async', { script, args })) as T;
  }

  /** Sets the driver's script timeout (async scripts that wait long, such as opening 5,000 nodes). */
  async scriptTimeout(ms: number): Promise<void> {
    await this.request('POST', '/timeouts', { script: ms });
  }

  /** The driver's handles of the program's windows, and switching between them. */
  async windowHandles(): Promise<string[]> {
    return (await this.request('GET', '/window/handles')) as string[];
  }
  async switchTo(handle: string): Promise<void> {
    await this.request('POST', '/window', { handle });
  }

  /** A command of this session: `path` is relative to the session's own. */
  protected request(method: string, path: string, body?: unknown): Promise<unknown> {
    const { base, id } = this.connection;
    return send(base, method, `/session/${id}${path}`, body);
  }

  /** Ends the driver without a goodbye to the program (for a program that is already gone). */
  async abandon(): Promise<void> {
    const link = this.link;
    this.link = undefined;
    if (link) await endProcess(link.driver);
  }

  /** Ends the session (the driver closes the program) and the driver; nothing to do when it never opened. */
  async stop(): Promise<void> {
    const link = this.link;
    this.link = undefined;
    if (!link) return;
    await send(link.base, 'DELETE', `/session/${link.id}`).catch(() => undefined);
    await endProcess(link.driver);
  }
}

async function endProcess(child: ChildProcess): Promise<void> {
  const ended = child.exitCode !== null || child.signalCode !== null;
  if (ended) return;
  const exit = new Promise((resolve) => child.once('exit', resolve));
  child.kill();
  await exit;
}

async function send(base: string, method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = (await response.json()) as { value: unknown };
  // A failed script's answer can carry a whole page's worth of text.
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value).slice(0, 2_000)}`);
  return json.value;
}
