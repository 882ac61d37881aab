import { afterAll, describe, expect, it } from 'vitest';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync, spawnSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import {
  AppSession,
  dialogWindow,
  recoveryDir,
  recoveryFiles,
  requestClose,
  sampleDrawn,
  useApp,
  useHome,
  webProcessesOf,
  windowShown,
  windowTitles,
} from './app';

const DOCUMENT = JSON.stringify({
  nodes: [{ id: 'a', type: 'start', position: { x: 0, y: 0 }, data: { label: 'Begin' } }],
  edges: [],
});


/** Runs a page script until it stops failing (the page may be reloading) and returns its value. */
async function whenPageAnswers<T>(app: AppSession, script: string): Promise<T> {
  let value: T | undefined;
  await expect
    .poll(
      async () => {
        try {
          value = await app.run<T>(script);
          return true;
        } catch {
          return false;
        }
      },
      { timeout: 30_000 },
    )
    .toBe(true);
  return value as T;
}

/** Visible dialogs of the program (file choosers and message boxes carry the bare product name). */
function dialogsShown(): string[] {
  const found = spawnSync('xdotool', ['search', '--onlyvisible', '--name', '^Plotmarch$'], { encoding: 'utf8' });
  return found.stdout.trim().split('\n').filter(Boolean);
}


describe('one window', () => {
  const { home, app } = useApp();
  const files = mkdtempSync(join(tmpdir(), 'plotmarch-files-'));
  afterAll(() => rmSync(files, { recursive: true, force: true }));

  it('asks a question in a message box on the window and answers the chosen button or null', async () => {
    const question = {
      message: 'Save changes to \u201cflow.pmarch\u201d before closing?',
      detail: '',
      buttons: ['Save', "Don't Save", 'Cancel'],
    };
    const first = app.invoke('question_dialog', question);
    await dialogWindow();
    // One dialog at a time: requests while it is open are answered at once, without a second box.
    expect(await app.invoke('question_dialog', question)).toEqual({ value: null });
    expect(await app.invoke('save_file_dialog', { defaultName: 'x.pmarch' })).toEqual({ value: null });
    execFileSync('xdotool', ['windowfocus', '--sync', await dialogWindow(), 'key', 'Return']);
    expect(await first).toEqual({ value: 0 });

    const second = app.invoke('question_dialog', { ...question, detail: 'Your changes will be lost.' });
    execFileSync('xdotool', ['windowfocus', '--sync', await dialogWindow(), 'key', 'Escape']);
    expect(await second).toEqual({ value: null });
  });

  it('adds every document saved or opened to the recent files', async () => {
    const saved = join(files, 'recent one.pmarch');
    const opened = join(files, 'recent two.pmarch');
    writeFileSync(opened, DOCUMENT);
    expect(await app.invoke('save_flowchart', { path: saved, data: DOCUMENT })).not.toHaveProperty('error');
    expect(await app.invoke('load_flowchart', { path: opened })).toMatchObject({ value: { data: DOCUMENT } });
    expect(await app.invoke('load_flowchart', { path: join(files, 'missing.pmarch') })).toHaveProperty('error');
    const list = join(home.dir, 'data', 'recently-used.xbel');
    await expect.poll(() => (existsSync(list) ? readFileSync(list, 'utf8') : ''), { timeout: 10_000 }).toContain(
      'recent%20two.pmarch',
    );
    const text = readFileSync(list, 'utf8');
    expect(text).toContain(`file://${encodeURI(saved)}`);
    expect(text.match(/<mime:mime-type type="application\/x-plotmarch"\/>/g)).toHaveLength(2);
    expect(text).not.toContain('missing.pmarch');
  });

  it('has no key that reloads the page', async () => {
    await app.run(`window.reloadProbe = []; window.addEventListener('keydown', (e) => reloadProbe.push(e.key));`);
    const [id] = app.windows();
    execFileSync('xdotool', ['windowfocus', '--sync', id, 'key', 'F5', 'ctrl+r', 'ctrl+shift+r', 'Escape']);
    await expect.poll(() => app.run<string[] | null>('return window.reloadProbe ?? null')).toContain('Escape');
  });

  it('shows no web-view menu, except the editing entries in a text field', async () => {
    const [id] = app.windows();
    const popups = () =>
      spawnSync('xdotool', ['search', '--onlyvisible', '--classname', '^com\\.plotmarch\\.app$'], { encoding: 'utf8' })
        .stdout.trim()
        .split('\n')
        .filter((w) => w && w !== id);
    await app.run(`const field = document.createElement('input');
      field.id = 'menu-probe'; field.value = 'some text';
      field.style.cssText = 'position:fixed;left:400px;top:400px;width:200px;z-index:9999';
      document.body.appendChild(field); field.focus();`);
    execFileSync('xdotool', ['windowfocus', '--sync', id, 'mousemove', '450', '410', 'click', '3']);
    await expect.poll(() => popups().length).toBe(1);
    execFileSync('xdotool', ['key', 'Escape']);
    await expect.poll(() => popups().length).toBe(0);
    await app.run(`document.getElementById('menu-probe').remove()`);

    await app.run(`window.menuAsked = 0; window.addEventListener('contextmenu', () => menuAsked++);`);
    execFileSync('xdotool', ['mousemove', '700', '600', 'click', '3']);
    await expect.poll(() => app.run('return window.menuAsked')).toBe(1);
    // The web view asks for its menu while it handles the event, before the page answers the driver; one
    // more turn of the program's main loop has shown the menu, had it been asked for.
    await app.roundTrip();
    expect(popups()).toEqual([]);
  });

  it('keeps the window while the page prevents the close, and closes it when the page lets it go', async () => {
    expect(await app.invoke('write_recovery', { data: DOCUMENT, path: null })).toEqual({ value: null });
    expect(recoveryFiles(home)).toEqual([`window-${app.appPid()}-1.json`]);
    await app.run(`window.closeAsked = 0; window.keepOpen = true;
      window.addEventListener('plotmarch:close-requested', (e) => { closeAsked++; if (keepOpen) e.preventDefault(); });`);
    const [id] = app.windows();
    requestClose(id);
    await expect.poll(() => app.run('return window.closeAsked')).toBe(1);
    // A prevented close stays prevented; that the answer timer never overrules the page's answer is a
    // unit test of the host's close guard, with a clock of its own.
    await app.roundTrip();
    expect(windowShown(id)).toBe(true);
    expect(recoveryFiles(home)).toHaveLength(1);

    await app.run('window.keepOpen = false');
    requestClose(id);
    await expect.poll(() => windowShown(id), { timeout: 10_000 }).toBe(false);
    // Nothing was kept back, so nothing is left to recover.
    expect(recoveryFiles(home)).toEqual([]);
  });
});

describe('windows for files', () => {
  const files = mkdtempSync(join(tmpdir(), 'plotmarch-files-'));
  const some = join(files, 'some.pmarch');
  const other = join(files, 'other.pmarch');
  const { home, app } = useApp({
    prepare: () => {
      writeFileSync(some, DOCUMENT);
      writeFileSync(other, DOCUMENT);
    },
    // Relative to the folder the program starts in, as a shell would give them.
    args: () => [relative(process.cwd(), some), relative(process.cwd(), other)],
  });
  afterAll(() => rmSync(files, { recursive: true, force: true }));

  it('opens each file in its own window of one process', async () => {
    await expect.poll(() => app.windows().length, { timeout: 30_000 }).toBe(2);
    const handles = await app.windowHandles();
    expect(handles).toHaveLength(2);
    // The page takes its start-up file itself once its start flow asks for it (and then the title
    // names the document); a page that does not ask leaves it to this test to read.
    const pageAsks = await app.runAsync<boolean>(
      `const done = arguments[0];
       const src = document.querySelector('script[type=module]').getAttribute('src');
       fetch(src).then((r) => r.text()).then((t) => done(t.includes('startup_state')), () => done(false));`,
    );
    if (pageAsks) {
      await expect
        .poll(() => windowTitles(), { timeout: 30_000 })
        .toEqual(expect.arrayContaining(['some.pmarch - Plotmarch', 'other.pmarch - Plotmarch']));
    } else {
      const given: (string | null)[] = [];
      for (const handle of handles) {
        await app.switchTo(handle);
        await whenPageAnswers(app, 'return document.readyState === "complete" || null');
        given.push(((await app.invoke('startup_state', {})).value as { file: string | null }).file);
      }
      // Each window its own file, as an absolute path.
      expect(given.sort()).toEqual([other, some]);
    }
    // Given once: asked again, the window has no start-up file.
    expect(await app.invoke('startup_state', {})).toEqual({ value: { file: null, crashed: false } });
  });

  it('closes a window on close_window without asking, removing its recovery copy', async () => {
    const handles = await app.windowHandles();
    await app.switchTo(handles[1]);
    await app.run(`window.addEventListener('plotmarch:close-requested', (e) => e.preventDefault());`);
    expect(await app.invoke('write_recovery', { data: DOCUMENT, path: some })).toEqual({ value: null });
    expect(recoveryFiles(home)).toHaveLength(1);
    // A dialog still open goes with its window.
    const chooser = app.invoke('save_file_dialog', { defaultName: 'x.pmarch' }).catch(() => undefined);
    await dialogWindow();
    await app.run(`window.plotmarchHost.invoke('close_window', {})`);
    await expect.poll(() => app.windows().length, { timeout: 10_000 }).toBe(1);
    expect(recoveryFiles(home)).toEqual([]);
    await expect.poll(() => dialogsShown(), { timeout: 10_000 }).toEqual([]);
    await chooser;
  });

  it('closes a window whose page does not answer, keeping its recovery copy', async () => {
    const [handle] = await app.windowHandles();
    await app.switchTo(handle);
    expect(await app.invoke('write_recovery', { data: 'unsaved', path: null })).toEqual({ value: null });
    const [id] = app.windows();
    // Started after the driver has its answer (the loop would hold that back too); the title tells
    // the page is inside the loop before the close is asked for.
    await app.run(`setTimeout(() => {
      window.plotmarchHost.setTitle('busy');
      const end = Date.now() + 15000;
      while (Date.now() < end);
    }, 500)`);
    await expect.poll(() => execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8' }).trim()).toBe('busy');
    requestClose(id);
    await expect.poll(() => windowShown(id), { timeout: 10_000 }).toBe(false);
    expect(recoveryFiles(home)).toHaveLength(1);
  });
});

describe('recovery copies', () => {
  const home = useHome();

  it('are written atomically per window and survive the end of the process', async () => {
    let app = await AppSession.start(home);
    try {
      expect(await app.invoke('take_recovery', {})).toEqual({ value: null });
      expect(await app.invoke('write_recovery', { data: 'first', path: null })).toEqual({ value: null });
      expect(await app.invoke('write_recovery', { data: DOCUMENT, path: '/docs/流程.pmarch' })).toEqual({ value: null });
      const [name] = recoveryFiles(home);
      expect(name).toBe(`window-${app.appPid()}-1.json`);
      const copy = JSON.parse(readFileSync(join(recoveryDir(home), name), 'utf8'));
      expect(copy).toEqual({ version: 1, time: expect.any(Number), path: '/docs/流程.pmarch', data: DOCUMENT });
      expect(Math.abs(copy.time - Date.now())).toBeLessThan(60_000);
      process.kill(app.appPid(), 'SIGKILL');
    } finally {
      await app.abandon();
    }

    app = await AppSession.start(home);
    try {
      expect(await app.invoke('take_recovery', {})).toEqual({
        value: { data: DOCUMENT, path: '/docs/流程.pmarch', time: expect.any(Number), fingerprint: null, setAside: [] },
      });
      expect(recoveryFiles(home)).toEqual([`window-${app.appPid()}-1.json`]);
      expect(await app.invoke('discard_recovery', {})).toEqual({ value: null });
      expect(recoveryFiles(home)).toEqual([]);
      expect(await app.invoke('take_recovery', {})).toEqual({ value: null });
    } finally {
      await app.stop();
    }
  });
});

describe('a dead web process', () => {
  const home = useHome();

  it('is replaced: the window shows the page again', async () => {
    const app = await AppSession.start(home);
    const pid = app.appPid();
    try {
      const [id] = app.windows();
      const title = () => execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8' }).trim();
      // The page titles its window as it starts: the test's title goes after that.
      await sampleDrawn(app);
      await expect.poll(title).toBe('未命名 - Plotmarch');
      await app.run('window.plotmarchHost.setTitle("before the crash")');
      await expect.poll(title).toBe('before the crash');
      const dead = webProcessesOf(pid);
      expect(dead.length).toBeGreaterThan(0);
      // The driver gives up its session when the page dies; the program goes on without it.
      for (const p of dead) process.kill(p, 'SIGKILL');
      await expect.poll(title, { timeout: 30_000 }).toBe('未命名 - Plotmarch');
      const fresh = webProcessesOf(pid);
      expect(fresh.length).toBeGreaterThan(0);
      expect(fresh.filter((p) => dead.includes(p))).toEqual([]);
    } finally {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // already gone
      }
      await app.abandon();
    }
  });
});
