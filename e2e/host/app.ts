// Starts the real program under the current X display through WebKitWebDriver and drives its web view.
import { spawnSync, execFileSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll } from 'vitest';
import { sleep, waitUntil } from '../shared/wait';
import { AppHome, BINARY, DriverSession } from '../shared/webdriver';

export { AppHome, BINARY } from '../shared/webdriver';
export { waitUntil } from '../shared/wait';

export class AppSession extends DriverSession {
  constructor(
    private readonly home: AppHome,
    private readonly binary = BINARY,
    private readonly args: string[] = [],
  ) {
    super();
  }

  /** Starts the program in `home` with `args` on its command line; resolves once its page has loaded. */
  static async start(home: AppHome, binary = BINARY, args: string[] = []): Promise<AppSession> {
    const session = new AppSession(home, binary, args);
    await session.start();
    return session;
  }

  async start(): Promise<void> {
    await this.open({ binary: this.binary, args: this.args, env: this.home.env });
  }

  /**
   * A round trip through the program's main loop (the driver's commands are served there): events the
   * program had received before, such as keys from the X server, are handled by the time it returns.
   */
  async roundTrip(): Promise<void> {
    await this.run('return 0');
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
    const out = execFileSync('ps', ['--ppid', String(this.driverPid), '-o', 'pid=,comm='], { encoding: 'utf8' });
    const line = out.split('\n').find((l) => /\bplotmarch\b/.test(l));
    if (!line) throw new Error('the program is not running');
    return Number(line.trim().split(/\s+/)[0]);
  }

  /** The program's visible top-level windows (X11 ids). */
  windows(): string[] {
    return mainWindowsOf(this.appPid());
  }

  /**
   * The page as drawn. WebKitGTK answers a screenshot after the page's next paint, and a page coming to
   * rest (no animated connection, no transition) may not paint again: under CPU load the request was left
   * waiting for good, the page itself answering everything else. While no answer has come, the page paints
   * a box that shows nothing.
   */
  async screenshot(): Promise<Buffer> {
    const shot = this.request('GET', '/screenshot') as Promise<string>;
    const answered = shot.then(
      () => true,
      () => true,
    );
    let nudged = false;
    // A time limit, not a wait for something: past it the page is nudged to paint.
    for (let n = 0; !(await Promise.race([answered, sleep(REPAINT_AFTER_MS).then(() => false)])); n++) {
      await this.run(REPAINT, n);
      nudged = true;
    }
    if (nudged) await this.run(`document.getElementById('${REPAINT_BOX}')?.remove();`);
    return Buffer.from(await shot, 'base64');
  }
}

export interface AppOptions {
  /** The program's command line, given its home (files the suite puts there). */
  args?: (home: AppHome) => string[];
  /** Runs before the program starts (files to write into the home, settings of its environment). */
  prepare?: (home: AppHome) => void;
  /** Runs once the page has loaded, before the suite's tests (a wait for the drawing they start from). */
  ready?: (app: AppSession) => Promise<unknown>;
}

/**
 * One program for the tests of the calling file or describe block: started in a home of its own before
 * them, stopped and its home removed after them. The session is handed out at once and opens before
 * the first test.
 */
export function useApp(options: AppOptions = {}): { home: AppHome; app: AppSession } {
  const home = new AppHome();
  const app = new AppSession(home, BINARY, options.args?.(home) ?? []);
  beforeAll(async () => {
    options.prepare?.(home);
    await app.start();
    await options.ready?.(app);
  });
  afterAll(async () => {
    await app.stop();
    home.remove();
  });
  return { home, app };
}

/** A document of one node labelled `label`, as a file holds it. */
export const oneNodeDocument = (label: string) =>
  JSON.stringify({ nodes: [{ id: 'n1', position: { x: 0, y: 0 }, data: { label } }], edges: [] }, null, 2);

/** The texts of the nodes the editor draws (not those of the start-up picture shown before it). */
export const drawnLabels = (app: AppSession) =>
  app.run<string[]>('return [...document.querySelectorAll("#root .react-flow__node")].map((n) => n.textContent)');

export const recoveryDir = (home: AppHome) => join(home.dir, 'data', 'com.plotmarch.app', 'recovery');
/** The copies in the recovery folder (each open window also keeps a lock file there). */
export const recoveryFiles = (home: AppHome) =>
  existsSync(recoveryDir(home)) ? readdirSync(recoveryDir(home)).filter((name) => name.endsWith('.json')) : [];

/** The web processes a process of the program started. */
export function webProcessesOf(pid: number): number[] {
  const out = execFileSync('ps', ['--ppid', String(pid), '-o', 'pid=,comm='], { encoding: 'utf8' });
  return out
    .split('\n')
    .filter((l) => /WebKitWebProces/.test(l))
    .map((l) => Number(l.trim().split(/\s+/)[0]));
}

/** A home of its own for the tests of the calling file or describe block, removed after them. */
export function useHome(): AppHome {
  const home = new AppHome();
  afterAll(() => home.remove());
  return home;
}

/** Waits until the start-up sample's four nodes are in the editor (not only in the picture shown before it). */
export async function sampleDrawn(app: AppSession): Promise<void> {
  await app.runAsync(`const done = arguments[0];
    const drawn = () =>
      document.querySelectorAll('#root .react-flow__node').length >= 4 &&
      !document.getElementById('plotmarch-first-picture');
    if (drawn()) return done();
    const watch = new MutationObserver(() => drawn() && (watch.disconnect(), done()));
    watch.observe(document.body, { childList: true, subtree: true });`);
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
