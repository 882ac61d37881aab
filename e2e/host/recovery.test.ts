// Recovery copies in the real program: a copy that cannot be written is told on screen, and only a copy
// whose window is gone (its lock free) is offered, whatever process now runs under its id.
import { describe, expect, it } from 'vitest';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppSession, readyDialog, recoveryDir, useHome } from './app';

const status = (app: AppSession) =>
  app.run<string | null>('const s = document.querySelector("[role=status]"); return s && s.textContent');
const addNode = (app: AppSession) => app.run('document.querySelector(".pm-create-node").click()');
const nodeCount = (app: AppSession) => app.run<number>('return document.querySelectorAll("#root .react-flow__node").length');

describe('recovery copies', () => {
  const home = useHome();

  it('a copy that cannot be written keeps a lasting status with the reason', async () => {
    const dir = recoveryDir(home);
    mkdirSync(dir, { recursive: true });
    // A full file system when one can be mounted here; otherwise a folder where the window's copy goes.
    const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=16k', 'tmpfs', dir]).status === 0;
    try {
      if (mounted) spawnSync('dd', ['if=/dev/zero', `of=${join(dir, 'filler')}`, 'bs=4k', 'count=64']);
      const app = await AppSession.start(home);
      try {
        await expect.poll(() => nodeCount(app), { timeout: 30_000 }).toBe(4);
        if (!mounted) {
          // The window's own copy's name taken by a folder: writing it fails.
          const own = `window-${app.appPid()}-1.json`;
          mkdirSync(join(dir, own, 'x'), { recursive: true });
        }
        await addNode(app);
        await expect
          .poll(() => status(app), { timeout: 20_000 })
          .toMatch(
            mounted
              ? /^Unsaved changes are not protected: No space left on device \(os error 28\)$/
              : /^Unsaved changes are not protected: /,
          );
      } finally {
        await app.stop();
      }
    } finally {
      if (mounted) execFileSync('umount', [dir]);
    }
  });

  it('offers the copy of a process id now used by someone else, never one a live window holds', async () => {
    const dir = recoveryDir(home);
    for (const name of existsSync(dir) ? readdirSync(dir) : []) execFileSync('rm', ['-rf', join(dir, name)]);
    const holder = await AppSession.start(home);
    try {
      await expect.poll(() => nodeCount(holder), { timeout: 30_000 }).toBe(4);
      await addNode(holder);
      const held = `window-${holder.appPid()}-1.json`;
      await expect.poll(() => existsSync(join(dir, held)), { timeout: 15_000 }).toBe(true);
      // Newer than the held copy, so it is chosen only because the held one is not offered. Its id is this
      // test runner's: a live process that holds no lock.
      writeFileSync(
        join(dir, `window-${process.pid}-1.json`),
        JSON.stringify({ version: 1, time: Date.now() + 60_000, path: '/d/left.pmarch', data: '{"nodes":[]}' }),
      );

      const next = await AppSession.start(home);
      try {
        await readyDialog(next);
        execFileSync('xdotool', ['key', 'Escape']); // neither restored nor discarded: it stays the window's
        const own = await next.invoke('take_recovery', {});
        expect(own.value).toMatchObject({ path: '/d/left.pmarch' });
        expect(existsSync(join(dir, held))).toBe(true);
      } finally {
        await next.stop();
      }
    } finally {
      await holder.stop();
    }
  });
});
