import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { AppHome, AppSession } from './app';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** The file chooser: a window of the program other than the main one. */
async function dialogWindow(): Promise<string> {
  for (let i = 0; i < 100; i++) {
    const tree = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
    const ids = [...tree.matchAll(/(0x[0-9a-f]+) "Plotmarch": \("com\.plotmarch\.app"/g)].map((m) => m[1]);
    if (ids.length > 0) return ids[0];
    await sleep(100);
  }
  throw new Error('no dialog appeared');
}

async function answerDialog(keys: { type?: string; key: string }) {
  const id = await dialogWindow();
  await sleep(300);
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  if (keys.type !== undefined) {
    execFileSync('xdotool', ['key', 'ctrl+a']);
    execFileSync('xdotool', ['type', '--delay', '10', keys.type]);
  }
  execFileSync('xdotool', ['key', keys.key]);
}

describe('file dialogs of the real program', () => {
  const home = new AppHome();
  let app: AppSession;
  beforeAll(async () => {
    app = await AppSession.start(home);
  });
  afterAll(async () => {
    await app?.stop();
    home.remove();
  });

  it('appends the default extension to a name typed without one', async () => {
    const answer = app.invoke('save_file_dialog', { defaultName: 'flow_20250314_093005.pmarch' });
    await answerDialog({ type: join(home.dir, 'myflow'), key: 'Return' });
    expect(await answer).toEqual({ value: join(home.dir, 'myflow.pmarch') });
  });

  it('answers null when cancelled, and the window keeps answering meanwhile', async () => {
    const answer = app.invoke('open_file_dialog', {});
    await dialogWindow();
    expect(await app.invoke('load_flowchart', { path: join(home.dir, 'none.pmarch') })).toEqual({
      error: 'Failed to load: No such file or directory (os error 2)',
    });
    await answerDialog({ key: 'Escape' });
    expect(await answer).toEqual({ value: null });
  });
});
