import { describe, expect, it } from 'vitest';
import { spawn, spawnSync } from 'node:child_process';
import { AppHome, BINARY, windowTitles } from './app';

describe('program start', () => {
  it('ends with a fatal error when there is no display to open the window on', () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const run = spawnSync(BINARY, [], { env, encoding: 'utf8', timeout: 30_000 });
    expect(run.status).not.toBe(0);
    expect(run.stderr).toContain('error while running the application');
  });

  it('opens a second, independent window when started twice, and ignores arguments', async () => {
    const home = new AppHome();
    const before = windowTitles().length;
    const first = spawn(BINARY, [], { env: home.env, stdio: 'ignore' });
    const second = spawn(BINARY, ['/no/such/document.pmarch', '--help'], { env: home.env, stdio: 'ignore' });
    try {
      await expect
        .poll(() => windowTitles().length, { timeout: 30_000 })
        .toBe(before + 2);
      expect(second.exitCode).toBeNull();
    } finally {
      first.kill();
      second.kill();
      home.remove();
    }
  });
});
