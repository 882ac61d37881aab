// The real program against a file that another program changes while the document has edits.
import { afterAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PERIODIC_BY_HAND } from '../page/harness';
import { sleep } from '../shared/wait';
import { AppSession, drawnLabels, oneNodeDocument, useHome } from './app';


const title = (id: string) => execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8' }).trim();
const status = (app: AppSession) =>
  app.run<string | null>('const s = document.querySelector("[role=status]"); return s && s.textContent');

describe('a file changed on disk', () => {
  const home = useHome();
  // The page's 60-second timer runs when the test says, as in the browser tests.
  home.env.PLOTMARCH_TEST_SCRIPT = PERIODIC_BY_HAND;
  const files = mkdtempSync(join(tmpdir(), 'plotmarch-disk-'));
  afterAll(() => rmSync(files, { recursive: true, force: true }));

  it('keeps the other program’s change when the periodic save comes, and says so', async () => {
    const path = join(files, 'shared.pmarch');
    writeFileSync(path, oneNodeDocument('Ours'));
    const app = await AppSession.start(home, undefined, [path]);
    try {
      await expect.poll(() => drawnLabels(app), { timeout: 30_000 }).toEqual(['Ours']);
      const [id] = app.windows();
      await app.run('document.querySelector(".pm-create-node").click()');
      await expect.poll(() => title(id)).toBe('*shared.pmarch - Plotmarch');
      writeFileSync(path, oneNodeDocument('Theirs'));

      await app.run('window.__periodicTick()');
      await expect
        .poll(() => status(app), { timeout: 15_000 })
        .toBe('“shared.pmarch” changed on disk — not saved automatically');
      expect(readFileSync(path, 'utf8')).toBe(oneNodeDocument('Theirs'));
      // The edits are still there, and the next tick does not write either.
      await app.run('window.__periodicTick()');
      // An absence, which sends no event: the tick is given a second in which a write would have landed.
      await sleep(1_000);
      expect(title(id)).toBe('*shared.pmarch - Plotmarch');
      expect(readFileSync(path, 'utf8')).toBe(oneNodeDocument('Theirs'));
    } finally {
      await app.stop();
    }
  });
});
