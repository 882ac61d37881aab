// Windows and their files in the real program: one window per file, and a window started for a file (or
// brought back after a crash) shows that file, never the start-up sample.
import { afterAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { spawn } from 'node:child_process';
import {
  AppSession,
  BINARY,
  dialogWindow,
  drawnLabels,
  mainWindowsOf,
  oneNodeDocument,
  useHome,
  waitUntil,
  webProcessesOf,
} from './app';



describe('windows and their files', () => {
  const home = useHome();
  const files = mkdtempSync(join(tmpdir(), 'plotmarch-files-'));
  afterAll(() => rmSync(files, { recursive: true, force: true }));

  it('opens a file in one window only, however it is named', async () => {
    const first = join(files, 'first.pmarch');
    const second = join(files, 'second.pmarch');
    const link = join(files, 'link.pmarch');
    writeFileSync(first, oneNodeDocument('First'));
    writeFileSync(second, oneNodeDocument('Second'));
    symlinkSync(first, link);
    const app = await AppSession.start(home, undefined, [first, link, second, first]);
    try {
      await expect.poll(() => app.windows().length, { timeout: 30_000 }).toBe(2);
      // The driven window is the first one; Open in it of a file another window has is sent there.
      expect(await app.invoke('present_open_document', { path: second })).toEqual({ value: true });
      expect(await app.invoke('present_open_document', { path: link })).toEqual({ value: false });
      expect(await app.invoke('present_open_document', { path: join(files, 'none.pmarch') })).toEqual({
        value: false,
      });
      expect(app.windows()).toHaveLength(2);
    } finally {
      await app.stop();
    }
  });

  it('draws the file first, and draws it again after the page crashed', async () => {
    const path = join(files, 'mine.pmarch');
    writeFileSync(path, oneNodeDocument('Mine'));
    const app = await AppSession.start(home, undefined, [path]);
    const pid = app.appPid();
    try {
      // Every drawing from the first the driver can see holds the file's chart or nothing.
      const seen: string[][] = [];
      await expect
        .poll(
          async () => {
            const now = await drawnLabels(app);
            seen.push(now);
            return now;
          },
          { timeout: 30_000, interval: 20 },
        )
        .toEqual(['Mine']);
      expect(seen.filter((l) => l.length > 0 && l.join() !== 'Mine')).toEqual([]);

      const [id] = app.windows();
      const title = () => execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8' }).trim();
      await app.run('window.plotmarchHost.setTitle("before the crash")');
      await expect.poll(title).toBe('before the crash');
      for (const p of webProcessesOf(pid)) process.kill(p, 'SIGKILL');
      // The page is back with its own document, not the sample (whose title would be untitled).
      await expect.poll(title, { timeout: 30_000 }).toBe('mine.pmarch - Plotmarch');
    } finally {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // already gone
      }
      await app.abandon();
    }
  });

  it('opens and saves a file whose name is not UTF-8, titled as the desktop shows the name', async () => {
    // "café.pmarch" in Latin-1: the byte 0xE9 alone is no UTF-8.
    const bytes = Buffer.concat([Buffer.from(join(files, 'caf')), Buffer.from([0xe9]), Buffer.from('.pmarch')]);
    writeFileSync(bytes, oneNodeDocument('Café'));
    // The driver's arguments are JSON texts, which cannot carry the byte: a starter script adds it.
    const starter = join(files, 'start-latin1.sh');
    writeFileSync(starter, `#!/bin/sh\nexec "${BINARY}" "$@" "$(printf '%s/caf\\351.pmarch' "${files}")"\n`);
    chmodSync(starter, 0o755);
    const app = await AppSession.start(home, starter);
    try {
      await expect.poll(() => drawnLabels(app), { timeout: 30_000 }).toEqual(['Café']);
      const [id] = app.windows();
      const title = () => execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8' }).trim();
      await expect.poll(title).toBe('caf\uFFFD.pmarch - Plotmarch');

      await app.run('document.querySelector(".pm-create-node").click()');
      await expect.poll(title).toBe('*caf\uFFFD.pmarch - Plotmarch');
      await app.run(`window.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true, bubbles: true }));`);
      await expect.poll(title).toBe('caf\uFFFD.pmarch - Plotmarch');
      expect(JSON.parse(readFileSync(bytes, 'utf8')).nodes).toHaveLength(2);
      // Written to that very name: no file under the name's display form.
      expect(existsSync(join(files, 'caf\uFFFD.pmarch'))).toBe(false);
      // The desktop's recent files name it by its bytes, so it opens from there again.
      const recent = join(home.env.XDG_DATA_HOME!, 'recently-used.xbel');
      await expect
        .poll(() => (existsSync(recent) ? readFileSync(recent, 'utf8') : ''), { timeout: 10_000 })
        .toContain(`file://${encodeURI(files)}/caf%E9.pmarch`);
    } finally {
      await app.stop();
    }
  });

  it.each([
    ['Cancel opens none of them', 'Escape'],
    ['Open opens them one after another', 'Return'],
  ])('asks before opening more than 20 files: %s', async (_name, key) => {
    const many = Array.from({ length: 25 }, (_, i) => join(files, `many-${i}.pmarch`));
    many.forEach((path, i) => writeFileSync(path, oneNodeDocument(`Many ${i}`)));
    // Started directly, as a desktop starts it: the question comes before any window.
    const program = spawn(BINARY, many, { env: home.env, stdio: 'ignore' });
    const exited = new Promise<number | null>((resolve) => program.once('exit', (code) => resolve(code)));
    try {
      const box = await dialogWindow();
      expect(mainWindowsOf(program.pid!)).toEqual([]);
      execFileSync('xdotool', ['windowfocus', '--sync', box]);
      execFileSync('xdotool', ['key', key]);
      if (key === 'Escape') {
        // Nothing to show: the program ends.
        expect(await exited).toBe(0);
      } else {
        const first = await waitUntil(
          () => {
            const shown = mainWindowsOf(program.pid!).length;
            return shown > 0 ? shown : undefined;
          },
          'the first window',
          { timeout: 30_000 },
        );
        expect(first).toBeLessThan(25);
      }
    } finally {
      program.kill('SIGKILL');
    }
  });

  it('keeps the language the pages speak, for the question asked before any page runs', async () => {
    const kept = join(home.env.XDG_CONFIG_HOME!, 'com.plotmarch.app', 'page.ini');
    const language = () => (existsSync(kept) ? /^language=(.*)$/m.exec(readFileSync(kept, 'utf8'))?.[1] : undefined);
    const app = await AppSession.start(home);
    try {
      await expect.poll(language, { timeout: 15_000 }).toBe('en');
      await app.run(`document.documentElement.lang = 'zh'`);
      await expect.poll(language, { timeout: 15_000 }).toBe('zh');
    } finally {
      await app.stop();
    }
  });
});
