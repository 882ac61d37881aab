// Starts the real program under the current X display through WebKitWebDriver and drives its web view.
import { spawn, spawnSync, execFileSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { vi } from 'vitest';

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

/**
 * Polls `probe` until it gives a value (not undefined) and returns it; fails naming `what` after
 * `timeout` ms. For conditions outside the page (processes, windows, files) that send no event.
 */
export async function waitUntil<T>(
  probe: () => T | undefined | Promise<T | undefined>,
  what: string,
  { timeout = 10_000, interval = 50 } = {},
): Promise<T> {
  return vi
    .waitFor(
      async () => {
        const value = await probe();
        if (value === undefined) throw new Error(`not yet: ${what}`);
        return value;
      },
      { timeout, interval },
    )
    .catch((error: unknown) => {
      throw new Error(`timed out after ${timeout} ms waiting for ${what}`, { cause: error });
    });
}

/** A per-test home for the program: its XDG data and cache folders live here. */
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

export class AppSession {
  private constructor(
    private readonly driver: ChildProcess,
    private readonly base: string,
    private readonly id: string,
  ) {}

  static async start(home: AppHome, binary = BINARY, args: string[] = []): Promise<AppSession> {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: home.env, stdio: 'ignore' });
    const base = `http://127.0.0.1:${port}`;
    await waitUntil(
      () =>
        fetch(`${base}/status`).then(
          (status) => (status.ok ? true : undefined),
          () => undefined,
        ),
      'WebKitWebDriver to start',
      { timeout: 30_000, interval: 100 },
    );
    const created = await send(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    const session = new AppSession(driver, base, (created as { sessionId: string }).sessionId);
    // The page loads by itself; wait until its entry document has run.
    await waitUntil(
      async () => {
        const state = await session.run<string>('return document.readyState + " " + location.href');
        return state.startsWith('complete plotmarch://app/') ? true : undefined;
      },
      'the page to load',
      { timeout: 60_000 },
    );
    return session;
  }

  /**
   * A round trip through the program's main loop (the driver's commands are served there): events the
   * program had received before, such as keys from the X server, are handled by the time it returns.
   */
  async roundTrip(): Promise<void> {
    await this.run('return 0');
  }

  /** Runs a synchronous script in the page and returns its value. */
  async run<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await send(this.base, 'POST', `/session/${this.id}/execute/sync`, { script, args })) as T;
  }

  /** Runs a script whose last argument is the callback for its result. */
  async runAsync<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await send(this.base, 'POST', `/session/${this.id}/execute/async`, { script, args })) as T;
  }

  /** Calls a host command through the page's bridge: `{ value }` or `{ error }`. */
  async invoke(name: string, args: unknown): Promise<{ value?: unknown; error?: unknown }> {
    return this.runAsync(
      `const done = arguments[arguments.length - 1];
       window.plotmarchHost.invoke(arguments[0], arguments[1]).then(
         (value) => done({ value }), (error) => done({ error }));`,
      name,
      args,
    );
  }

  /** The program's process (the driver's child). */
  appPid(): number {
    const out = execFileSync('ps', ['--ppid', String(this.driver.pid), '-o', 'pid=,comm='], { encoding: 'utf8' });
    const line = out.split('\n').find((l) => /\bplotmarch\b/.test(l));
    if (!line) throw new Error('the program is not running');
    return Number(line.trim().split(/\s+/)[0]);
  }

  /** The program's visible top-level windows (X11 ids). */
  windows(): string[] {
    return mainWindowsOf(this.appPid());
  }

  /** The driver's handles of the program's windows, and switching between them. */
  async windowHandles(): Promise<string[]> {
    return (await send(this.base, 'GET', `/session/${this.id}/window/handles`)) as string[];
  }
  async switchTo(handle: string): Promise<void> {
    await send(this.base, 'POST', `/session/${this.id}/window`, { handle });
  }

  /**
   * The page as drawn. WebKitGTK answers a screenshot after the page's next paint, and a page coming to
   * rest (no animated connection, no transition) may not paint again: under CPU load the request was left
   * waiting for good, the page itself answering everything else. While no answer has come, the page paints
   * a box that shows nothing.
   */
  async screenshot(): Promise<Buffer> {
    const shot = send(this.base, 'GET', `/session/${this.id}/screenshot`) as Promise<string>;
    const answered = shot.then(
      () => true,
      () => true,
    );
    let nudged = false;
    for (let n = 0; !(await Promise.race([answered, sleep(REPAINT_AFTER_MS).then(() => false)])); n++) {
      await this.run(REPAINT, n);
      nudged = true;
    }
    if (nudged) await this.run(`document.getElementById('${REPAINT_BOX}')?.remove();`);
    return Buffer.from(await shot, 'base64');
  }

  /** Ends the driver without a goodbye to the program (for a program that is already gone). */
  async abandon(): Promise<void> {
    this.driver.kill();
    await new Promise((r) => this.driver.once('exit', r));
  }

  async stop(): Promise<void> {
    await send(this.base, 'DELETE', `/session/${this.id}`).catch(() => undefined);
    this.driver.kill();
    await new Promise((r) => this.driver.once('exit', r));
  }
}

/** How long a screenshot may wait for the page's next paint before the page is asked for one. */
const REPAINT_AFTER_MS = 500;
const REPAINT_BOX = 'plotmarch-test-repaint';
/** A paint that changes no pixel: a transparent 1 px box in the corner, another transparent colour each time. */
const REPAINT = `let box = document.getElementById('${REPAINT_BOX}');
  if (!box) {
    box = document.createElement('div');
    box.id = '${REPAINT_BOX}';
    box.setAttribute('aria-hidden', 'true');
    box.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; pointer-events: none';
    document.body.append(box);
  }
  box.style.background = arguments[0] % 2 ? 'rgba(255, 255, 255, 0)' : 'rgba(0, 0, 0, 0)';`;

async function send(base: string, method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = (await response.json()) as { value: unknown };
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
  return json.value;
}

/** Titles of the program's main windows on the display, as a window manager would show them. */
export function windowTitles(): string[] {
  const tree = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
  return [...tree.matchAll(/^\s+0x[0-9a-f]+ "(.*)": \("com\.plotmarch\.app"/gm)].map((m) => m[1]);
}

/** The visible main windows (not dialogs) of a process of the program. */
export function mainWindowsOf(pid: number): string[] {
  const found = spawnSync(
    'xdotool',
    ['search', '--all', '--onlyvisible', '--pid', String(pid), '--classname', '^com\\.plotmarch\\.app$'],
    { encoding: 'utf8' },
  );
  return found.stdout
    .trim()
    .split('\n')
    .filter(Boolean)
    .filter((id) => /"main"/.test(spawnSync('xprop', ['-id', id, 'WM_WINDOW_ROLE'], { encoding: 'utf8' }).stdout));
}

/** Asks a window to close as its title-bar button does. */
export function requestClose(windowId: string) {
  execFileSync(fileURLToPath(new URL('../../build/host/send-close-request', import.meta.url)), [windowId]);
}

/** Whether an X11 window is still there and shown. */
export function windowShown(windowId: string): boolean {
  const info = spawnSync('xwininfo', ['-id', windowId], { encoding: 'utf8' });
  return info.status === 0 && /Map State: IsViewable/.test(info.stdout);
}

/** The file chooser or message box: a visible window of the program titled with the bare product name. */
export async function dialogWindow(): Promise<string> {
  return waitUntil(
    () => {
      const found = spawnSync('xdotool', ['search', '--onlyvisible', '--name', '^Plotmarch$'], { encoding: 'utf8' });
      return found.stdout.trim().split('\n').filter(Boolean)[0];
    },
    'a dialog to appear',
    // A dialog asked for at start-up comes after the program and its page have started.
    { timeout: 30_000, interval: 100 },
  );
}

/**
 * The dialog, ready for keys: shown, holding the input focus, and the program's main loop has run since
 * it took the focus, so the dialog has handled its mapping and focus events before any key arrives.
 */
export async function readyDialog(app: AppSession): Promise<string> {
  const id = await dialogWindow();
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  await waitUntil(() => (windowShown(id) ? true : undefined), 'the dialog to be shown');
  await app.roundTrip();
  return id;
}

/** Time for the file chooser's own idle work (showing the location field, completing a name). */
const GTK_IDLE_MS = 300;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Answers the open file chooser: types a path (replacing the proposed name or whatever the location field
 * holds) and presses a key. After each group of keys the program's main loop runs once, so the dialog has
 * handled them before the next group.
 */
export async function answerDialog(app: AppSession, keys: { type?: string; key: string; save?: boolean }) {
  await readyDialog(app);
  if (keys.type !== undefined) {
    // The save dialog's name field takes a whole path; the open dialog needs its location field first.
    // GTK's chooser shows that field and completes typed names from the folder in idle time of its own,
    // which nothing outside the dialog can observe; a short pause lets it finish before the next keys.
    execFileSync('xdotool', ['key', keys.save === false ? 'ctrl+l' : 'ctrl+a']);
    await app.roundTrip();
    await sleep(GTK_IDLE_MS);
    if (keys.save === false) execFileSync('xdotool', ['key', 'ctrl+a']);
    execFileSync('xdotool', ['type', '--delay', '15', keys.type]);
    await app.roundTrip();
    await sleep(GTK_IDLE_MS);
  }
  execFileSync('xdotool', ['key', keys.key]);
}
