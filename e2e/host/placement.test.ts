// The window's size and position are remembered in a key file of the configuration folder and given
// back at the next start; a saved position off every monitor is not used.
import { describe, expect, it } from 'vitest';
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppHome, BINARY, mainWindowsOf, requestClose, waitUntil } from './app';

const placementFile = (home: AppHome) => join(home.dir, 'config', 'com.plotmarch.app', 'window.ini');

function geometry(id: string): { x: number; y: number; width: number; height: number } {
  const info = spawnSync('xwininfo', ['-id', id], { encoding: 'utf8' }).stdout;
  const value = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return {
    x: value('Absolute upper-left X'),
    y: value('Absolute upper-left Y'),
    width: value('Width'),
    height: value('Height'),
  };
}

async function start(home: AppHome): Promise<{ program: ChildProcess; window: string }> {
  const program = spawn(BINARY, [], { env: home.env, stdio: 'ignore' });
  const window = await waitUntil(() => mainWindowsOf(program.pid!)[0], 'the main window', { timeout: 60_000 });
  return { program, window };
}

async function close(program: ChildProcess, window: string): Promise<void> {
  const ended = new Promise((resolve) => program.once('exit', resolve));
  requestClose(window);
  await ended;
}

describe('window placement', () => {
  it('gives the next start the size and position the window was left in', async () => {
    const home = new AppHome();
    try {
      const first = await start(home);
      spawnSync('xdotool', ['windowsize', '--sync', first.window, '900', '640']);
      spawnSync('xdotool', ['windowmove', '--sync', first.window, '130', '90']);
      await expect.poll(() => geometry(first.window)).toEqual({ x: 130, y: 90, width: 900, height: 640 });
      await close(first.program, first.window);
      const saved = readFileSync(placementFile(home), 'utf8');
      expect(saved).toMatch(/^\[Window\]$/m);
      expect(saved).toMatch(/^width=900$/m);
      expect(saved).toMatch(/^x=130$/m);
      // Written whole: no temporary file is left beside it (the page's language may be kept there too).
      const kept = spawnSync('ls', ['-A', join(home.dir, 'config', 'com.plotmarch.app')], { encoding: 'utf8' });
      expect(kept.stdout.trim().split('\n').filter((name) => name !== 'page.ini')).toEqual(['window.ini']);

      const second = await start(home);
      try {
        await expect.poll(() => geometry(second.window)).toEqual({ x: 130, y: 90, width: 900, height: 640 });
      } finally {
        await close(second.program, second.window);
      }
    } finally {
      home.remove();
    }
  });

  it.each([
    ['off every monitor', 'x=5000\ny=4000\nwidth=800\nheight=600\nmaximized=false\n'],
    ['not a placement', 'x=left\ny=4000\n'],
  ])('a saved position %s is not used, and the window still opens', async (_name, body) => {
    const home = new AppHome();
    try {
      mkdirSync(join(home.dir, 'config', 'com.plotmarch.app'), { recursive: true });
      writeFileSync(placementFile(home), `[Window]\n${body}`);
      const { program, window } = await start(home);
      try {
        const g = geometry(window);
        // Xvfb's screen is 1600 × 1000.
        expect(g.x).toBeGreaterThanOrEqual(0);
        expect(g.x).toBeLessThan(1600 - 64);
        expect(g.y).toBeGreaterThanOrEqual(0);
        expect(g.y).toBeLessThan(1000 - 24);
      } finally {
        await close(program, window);
      }
      expect(existsSync(placementFile(home))).toBe(true);
    } finally {
      home.remove();
    }
  });
});
