// The editor's own questions about unsaved work, as a user meets them in the real program: closing a window
// with edits, and a start after the program was killed with edits.
import { describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { AppSession, readyDialog, recoveryFiles, requestClose, useHome, windowShown } from './app';

const title = (id: string) => execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8' }).trim();
const nodeCount = (app: AppSession) => app.run<number>('return document.querySelectorAll("#root .react-flow__node").length');
const addNode = (app: AppSession) => app.run('document.querySelector(".pm-create-node").click()');
/** Presses keys in the message box once it is ready; the program handles each before the next is sent. */
const press = async (app: AppSession, keys: string[]) => {
  await readyDialog(app);
  for (const [i, key] of keys.entries()) {
    if (i > 0) await app.roundTrip();
    execFileSync('xdotool', ['key', key]);
  }
};
/** Whether a message box (a visible window titled with the bare product name) is open. */
const boxOpen = () =>
  execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Plotmarch$'], { encoding: 'utf8' }).trim() !== '';
const boxOpenNow = () => {
  try {
    return boxOpen();
  } catch {
    return false; // xdotool exits 1 when nothing matches
  }
};

describe('unsaved work', () => {
  const home = useHome();

  it('asks before a window with edits closes: Cancel keeps it, Don\u2019t Save closes it and drops the copy', async () => {
    const app = await AppSession.start(home);
    try {
      await expect.poll(() => nodeCount(app), { timeout: 30_000 }).toBe(4);
      const [id] = app.windows();
      await expect.poll(() => title(id)).toBe('未命名 - Plotmarch');
      await addNode(app);
      await expect.poll(() => title(id)).toBe('*未命名 - Plotmarch');
      await expect.poll(() => recoveryFiles(home).length, { timeout: 15_000 }).toBe(1);

      requestClose(id);
      await expect.poll(boxOpenNow, { timeout: 15_000 }).toBe(true);
      await press(app, ['Escape']);
      await expect.poll(boxOpenNow, { timeout: 15_000 }).toBe(false);
      expect(windowShown(id)).toBe(true);
      expect(await nodeCount(app)).toBe(5);

      // The buttons run Save, Don't Save, Cancel; the focus starts on Save.
      requestClose(id);
      await press(app, ['Tab', 'space']);
      await expect.poll(() => windowShown(id), { timeout: 15_000 }).toBe(false);
      expect(recoveryFiles(home)).toEqual([]);
    } finally {
      await app.abandon();
    }
  });

  it('offers the edits of a killed program at the next start, and Restore brings them back', async () => {
    let app = await AppSession.start(home);
    try {
      await expect.poll(() => nodeCount(app), { timeout: 30_000 }).toBe(4);
      await addNode(app);
      await addNode(app);
      await expect.poll(() => recoveryFiles(home).length, { timeout: 15_000 }).toBe(1);
      process.kill(app.appPid(), 'SIGKILL');
    } finally {
      await app.abandon();
    }

    app = await AppSession.start(home);
    try {
      // "Restore" is the box's first button and its default.
      await press(app, ['Return']);
      await expect.poll(() => nodeCount(app), { timeout: 30_000 }).toBe(6);
      const [id] = app.windows();
      await expect.poll(() => title(id)).toBe('*未命名 - Plotmarch');
      expect(recoveryFiles(home)).toHaveLength(1);
    } finally {
      await app.stop();
    }
  });
});
