import { describe, expect, it } from 'vitest';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppHome, BINARY, mainWindowsOf, waitUntil, windowShown, windowTitles } from './app';

describe('program start', () => {
  it('ends with a fatal error when there is no display to open the window on', () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const run = spawnSync(BINARY, [], { env, encoding: 'utf8', timeout: 30_000 });
    expect(run.status).not.toBe(0);
    expect(run.stderr).toContain('error while running the application');
  });

  it('without a session bus, runs a second start as its own program with its own window, at once', async () => {
    const home = new AppHome();
    // A desktop with dbus-launch installed would start a bus for each library that asks; one that
    // never answers shows whether anything still waits for it.
    const bin = join(home.dir, 'bin');
    mkdirSync(bin);
    writeFileSync(join(bin, 'dbus-launch'), '#!/bin/sh\nexec sleep 300\n', { mode: 0o755 });
    const env: NodeJS.ProcessEnv = { ...home.env, PATH: `${bin}:${process.env.PATH ?? ''}` };
    delete env.PLOTMARCH_AUTOMATION;
    delete env.DBUS_SESSION_BUS_ADDRESS;
    delete env.XDG_RUNTIME_DIR;
    const first = spawn(BINARY, [], { env, stdio: 'ignore' });
    const second = spawn(BINARY, ['/no/such/document.pmarch'], { env, stdio: 'ignore' });
    try {
      // Well under the waits of a bus start (20 s and more), with room for a busy machine.
      await expect.poll(() => mainWindowsOf(first.pid!).length, { timeout: 15_000 }).toBe(1);
      await expect.poll(() => mainWindowsOf(second.pid!).length, { timeout: 15_000 }).toBe(1);
      expect(second.exitCode).toBeNull();
    } finally {
      first.kill();
      second.kill();
      home.remove();
    }
  });

  it('hands the files of a second start to the running program, one window each', async () => {
    const home = new AppHome();
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
    const address = await new Promise<string>((resolve) =>
      bus.stdout!.once('data', (chunk: Buffer) => resolve(chunk.toString().trim())),
    );
    const env: NodeJS.ProcessEnv = { ...home.env, DBUS_SESSION_BUS_ADDRESS: address };
    delete env.PLOTMARCH_AUTOMATION;
    const first = spawn(BINARY, [], { env, stdio: 'ignore' });
    try {
      await expect.poll(() => mainWindowsOf(first.pid!).length, { timeout: 60_000 }).toBe(1);
      const second = spawnSync(BINARY, [join(home.dir, 'a.pmarch'), join(home.dir, 'b.pmarch')], {
        env,
        timeout: 30_000,
      });
      expect(second.status).toBe(0);
      await expect.poll(() => mainWindowsOf(first.pid!).length, { timeout: 30_000 }).toBe(3);
      // Without files, a second start asks for one more window.
      expect(spawnSync(BINARY, [], { env, timeout: 30_000 }).status).toBe(0);
      await expect.poll(() => mainWindowsOf(first.pid!).length, { timeout: 30_000 }).toBe(4);
    } finally {
      first.kill();
      bus.kill();
      home.remove();
    }
  });

  it('opens a handed file at once while another window shows an alert', async () => {
    const home = new AppHome();
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
    const address = await new Promise<string>((resolve) =>
      bus.stdout!.once('data', (chunk: Buffer) => resolve(chunk.toString().trim())),
    );
    const env: NodeJS.ProcessEnv = { ...home.env, DBUS_SESSION_BUS_ADDRESS: address };
    delete env.PLOTMARCH_AUTOMATION;
    // Not UTF-8 text: the first window tells so in an alert, and leaves it open.
    const broken = join(home.dir, 'broken.pmarch');
    writeFileSync(broken, Buffer.from([0x63, 0x61, 0x66, 0xe9]));
    const good = join(home.dir, 'good.pmarch');
    writeFileSync(good, JSON.stringify({ nodes: [], edges: [] }));
    const first = spawn(BINARY, [broken], { env, stdio: 'ignore' });
    try {
      // The message box over the window, not the main window (titled the same until its page names it).
      const alert = await waitUntil(
        () =>
          spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(first.pid), '--name', '^Plotmarch$'], {
            encoding: 'utf8',
          })
            .stdout.split('\n')
            .filter(Boolean)
            .find((id) => /window id #/.test(spawnSync('xprop', ['-id', id, 'WM_TRANSIENT_FOR'], { encoding: 'utf8' }).stdout)),
        'the alert',
        { timeout: 60_000, interval: 200 },
      );
      expect(spawnSync(BINARY, [good], { env, timeout: 30_000 }).status).toBe(0);
      await expect.poll(() => windowTitles(), { timeout: 30_000 }).toContain('good.pmarch - Plotmarch');
      expect(windowShown(alert)).toBe(true);
      expect(mainWindowsOf(first.pid!)).toHaveLength(2);
    } finally {
      first.kill();
      bus.kill();
      home.remove();
    }
  });
});
