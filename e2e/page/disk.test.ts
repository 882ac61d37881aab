// The page against a file that another program changes: the scripted host keeps one file on a pretend
// disk and refuses a save whose `expected` fingerprint no longer matches it, as the real host does.
import { describe, expect, it, vi } from 'vitest';
import {
  hostQuiet,
  openEditor,
  pageReady,
  PERIODIC_BY_HAND,
  usePageBrowser,
  type HostAnswer,
  type HostCall,
} from './harness';

const chromium = usePageBrowser();

const PATH = '/d/a.pmarch';
const doc = (label: string) =>
  JSON.stringify({ nodes: [{ id: 'n1', data: { label }, position: { x: 100, y: 100 } }], edges: [] }, null, 2);

/** One file on a pretend disk; every write by anyone moves its stamp, as a modification time moves. */
class Disk {
  data: string | null = doc('Ours');
  stamp = 1;
  /** The answer to each question the page asks, in order. */
  answers: (number | null)[] = [];
  saveAsPath = '/d/copy.pmarch';
  others = new Map<string, string>();

  fingerprint() {
    return this.data === null
      ? null
      : { size: this.data.length, mtimeNs: String(this.stamp), device: '1', inode: '1', hash: this.data };
  }

  changeOutside(data: string | null): void {
    this.data = data;
    this.stamp++;
  }

  answer = (call: HostCall): HostAnswer => {
    const { name, args } = call;
    if (name === 'startup_state') return { value: { file: PATH, crashed: false } };
    if (name === 'load_flowchart') {
      if (args.path !== PATH || this.data === null) return { error: 'Failed to load: No such file or directory' };
      return { value: { data: this.data, fingerprint: this.fingerprint() } };
    }
    if (name === 'file_fingerprint') return { value: this.fingerprint() };
    if (name === 'question_dialog') return { value: this.answers.shift() ?? null };
    if (name === 'save_file_dialog') return { value: this.saveAsPath };
    if (name === 'save_flowchart') {
      if (args.path !== PATH) {
        this.others.set(String(args.path), String(args.data));
        return { value: { fingerprint: null } };
      }
      const expected = args.expected as { mtimeNs: string; hash: string } | undefined;
      const now = this.fingerprint();
      if (expected && now === null) return { error: 'Failed to save: the file was deleted on disk' };
      if (expected && (expected.mtimeNs !== now?.mtimeNs || expected.hash !== now.hash)) {
        return { error: 'Failed to save: the file changed on disk' };
      }
      this.changeOutside(String(args.data));
      return { value: { fingerprint: this.fingerprint() } };
    }
    return { value: null };
  };
}

/** The editor started for the file, drawn, with one edit made. */
async function openOnDisk(disk: Disk, edit = true) {
  const editor = await openEditor(chromium.browser, chromium.url, { initScript: PERIODIC_BY_HAND, host: disk.answer });
  editor.page.on('dialog', (dialog) => void dialog.dismiss());
  await editor.page.getByText('Ours').waitFor();
  await pageReady(editor.page);
  if (edit) await editor.page.getByRole('button', { name: 'Node', exact: true }).click();
  return editor;
}

const saves = (calls: HostCall[]) => calls.filter((c) => c.name === 'save_flowchart');
const status = (editor: { page: import('playwright-core').Page }) => editor.page.getByRole('status').textContent();

describe('a file changed on disk', () => {
  it('the periodic save writes nothing over it and says so until the user decides', async () => {
    const disk = new Disk();
    const editor = await openOnDisk(disk);
    try {
      disk.changeOutside(doc('Theirs'));
      const before = saves(editor.calls).length;
      await editor.page.evaluate(() => (window as unknown as { __periodicTick(): void }).__periodicTick());
      await expect.poll(() => status(editor)).toBe('“a.pmarch” changed on disk — not saved automatically');
      expect(saves(editor.calls).length).toBe(before + 1);
      expect(disk.data).toBe(doc('Theirs'));
      // Still there after a passing message has had its time: the time itself is what is tested.
      await editor.page.waitForTimeout(3_500);
      expect(await status(editor)).toBe('“a.pmarch” changed on disk — not saved automatically');
    } finally {
      await editor.close();
    }
  });

  it.each<[string, number, (disk: Disk) => void]>([
    ['Overwrite writes over it', 0, (disk) => expect(JSON.parse(disk.data!).nodes).toHaveLength(2)],
    [
      'Save As… writes a new file and leaves it',
      1,
      (disk) => {
        expect(disk.data).toBe(doc('Theirs'));
        expect(JSON.parse(disk.others.get('/d/copy.pmarch')!).nodes).toHaveLength(2);
      },
    ],
    ['Cancel writes nothing', 2, (disk) => expect(disk.data).toBe(doc('Theirs'))],
  ])('Save asks first: %s', async (_name, answer, check) => {
    const disk = new Disk();
    const editor = await openOnDisk(disk);
    try {
      disk.changeOutside(doc('Theirs'));
      disk.answers.push(answer);
      await editor.page.getByRole('button', { name: 'Save', exact: true }).click();
      await expect.poll(() => editor.calls.some((c) => c.name === 'question_dialog')).toBe(true);
      expect(editor.calls.find((c) => c.name === 'question_dialog')!.args).toEqual({
        message: '“a.pmarch” was changed by another program.',
        detail: 'Saving now would replace those changes.',
        buttons: ['Overwrite', 'Save As…', 'Cancel'],
      });
      await vi.waitFor(() => check(disk), { timeout: 10_000 });
      await hostQuiet(editor);
      check(disk);
    } finally {
      await editor.close();
    }
  });

  it('focus reads an unedited file again and says so', async () => {
    const disk = new Disk();
    const editor = await openOnDisk(disk, false);
    try {
      disk.changeOutside(doc('Theirs'));
      await editor.page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await editor.page.getByText('Theirs').waitFor();
      expect(await status(editor)).toBe('Reloaded “a.pmarch” — changed on disk');
      expect(editor.calls.some((c) => c.name === 'question_dialog')).toBe(false);
    } finally {
      await editor.close();
    }
  });

  it('the periodic save says when it wrote', async () => {
    const disk = new Disk();
    const editor = await openOnDisk(disk);
    try {
      await editor.page.evaluate(() => (window as unknown as { __periodicTick(): void }).__periodicTick());
      await expect.poll(() => status(editor)).toMatch(/^Saved automatically at \d\d:\d\d$/);
      expect(JSON.parse(disk.data!).nodes).toHaveLength(2);
    } finally {
      await editor.close();
    }
  });
});
