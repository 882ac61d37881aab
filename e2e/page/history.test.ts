// Undo and redo, edits since the last save, the unsaved-work questions, the recovery copy and the
// start-up flow on the built page, with a scripted host.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { hostQuiet, savedText, usePageBrowser, type EditorPage, type HostCall, type HostScript } from './harness';

const chromium = usePageBrowser();

interface Doc {
  nodes: { id: string; position: { x: number; y: number } }[];
  edges: { id: string }[];
}

/** A host that saves to a fixed path, answers questions with `answers` in order and keeps the rest null. */
function scripted(answers: (number | null)[] = [], more: (call: HostCall) => unknown = () => null): HostScript {
  return (call) => {
    if (call.name === 'save_file_dialog') return { value: '/d/hist.pmarch' };
    if (call.name === 'question_dialog') return { value: answers.length > 0 ? answers.shift()! : null };
    return { value: more(call) ?? null };
  };
}

const named = (editor: EditorPage, name: string) => editor.calls.filter((c) => c.name === name);

/** Saves with Ctrl+S (no text field focused) and returns the text written. */
const savedByKey = (editor: EditorPage) => savedText(editor, { blur: true });

/** What the host does when the user closes the window: the event, and whether the page held it back. */
const requestClose = (page: Page) =>
  page.evaluate(() => {
    const e = new Event('plotmarch:close-requested', { cancelable: true });
    window.dispatchEvent(e);
    return e.defaultPrevented;
  });

const nodeCount = (page: Page) => page.locator('.react-flow__node').count();

describe('history on the page', () => {
  let editor: EditorPage | undefined;
  async function open(host: HostScript = scripted(), initScript?: string): Promise<EditorPage> {
    editor = await chromium.open({ host, initScript });
    await editor.page.locator('.react-flow__node').nth(3).waitFor();
    return editor;
  }

  it('Node, then Ctrl+Z: the saved text is the start-up sample again; the "*" comes and goes; Ctrl+Y redoes', async () => {
    const ed = await open();
    const { page } = ed;
    const undo = page.locator('.pm-action-undo');
    const sample = await savedByKey(ed);
    await expect.poll(() => ed.titles.at(-1)).toBe('hist.pmarch - Plotmarch');
    expect(await undo.isDisabled()).toBe(true);

    await page.getByTitle('Node', { exact: true }).click();
    await expect.poll(() => nodeCount(page)).toBe(5);
    await expect.poll(() => ed.titles.at(-1)).toBe('*hist.pmarch - Plotmarch');
    expect(await undo.isDisabled()).toBe(false);

    await page.keyboard.press('Control+z');
    await expect.poll(() => nodeCount(page)).toBe(4);
    await expect.poll(() => ed.titles.at(-1)).toBe('hist.pmarch - Plotmarch');
    expect(await savedByKey(ed)).toBe(sample);

    await page.keyboard.press('Control+y');
    await expect.poll(() => nodeCount(page)).toBe(5);
    await page.locator('.pm-action-undo').click();
    await expect.poll(() => nodeCount(page)).toBe(4);
    await page.locator('.pm-action-redo').click();
    await expect.poll(() => nodeCount(page)).toBe(5);
  });

  it('a drag is one step: undo puts the node back where it was', async () => {
    const ed = await open();
    const { page } = ed;
    const position = async () => (JSON.parse(await savedByKey(ed)) as Doc).nodes.find((n) => n.id === '4')!.position;
    const before = await position();
    const box = (await page.locator('.react-flow__node[data-id="4"]').boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 8; i++) await page.mouse.move(box.x + box.width / 2 + i * 15, box.y + box.height / 2 + i * 5);
    await page.mouse.up();
    const moved = await position();
    expect(moved).not.toEqual(before);
    await page.keyboard.press('Control+z');
    expect(await position()).toEqual(before);
    // One step only: nothing is left to undo.
    expect(await page.locator('.pm-action-undo').isDisabled()).toBe(true);
  });

  it('Delete of a node with its connections is one step', async () => {
    const ed = await open();
    const { page } = ed;
    const sample = await savedByKey(ed);
    await page.locator('.react-flow__node[data-id="4"]').click();
    await page.keyboard.press('Delete');
    await expect.poll(() => nodeCount(page)).toBe(3);
    await page.keyboard.press('Control+z');
    await expect.poll(() => nodeCount(page)).toBe(4);
    const restored = JSON.parse(await savedByKey(ed)) as Doc;
    expect(restored.edges.map((e) => e.id)).toEqual(['e1-2', 'e1-3', 'e3-4']);
    // The selection of the node that came back is what the canvas shows now: nothing selected.
    expect(JSON.stringify({ ...restored, nodes: restored.nodes.map((n) => ({ ...n, selected: undefined })) })).toBe(
      JSON.stringify({
        ...(JSON.parse(sample) as Doc),
        nodes: (JSON.parse(sample) as Doc).nodes.map((n) => ({ ...n, selected: undefined })),
      }),
    );
  });

  it('Ctrl+Z in a text field undoes its typing, not the document', async () => {
    const ed = await open();
    const { page } = ed;
    await page.getByTitle('Node', { exact: true }).click();
    await page.locator('.react-flow__node[data-id="4"]').click();
    const field = page.locator('.pm-side-panel textarea').first();
    await field.click();
    await field.press('End');
    await field.pressSequentially('XY');
    await field.press('Control+z');
    await expect.poll(() => field.inputValue()).not.toBe('EndXY');
    expect(await nodeCount(page)).toBe(5);
  });

  it.each<[string, number | null, boolean, string[]]>([
    ['Save writes, then closes', 0, true, ['save_flowchart', 'close_window']],
    ["Don't Save closes", 1, true, ['discard_recovery', 'close_window']],
    ['Cancel keeps the window', 2, false, []],
  ])('the close request with edits asks: %s', async (_name, answer, closes, then) => {
    const ed = await open(scripted([answer]));
    const { page } = ed;
    expect(await requestClose(page)).toBe(false);
    await page.getByTitle('End', { exact: true }).click();
    await expect.poll(() => ed.titles.at(-1)).toBe('*未命名 - Plotmarch');
    expect(await requestClose(page)).toBe(true);
    await expect.poll(() => named(ed, 'question_dialog').length).toBe(1);
    expect(named(ed, 'question_dialog')[0].args).toEqual({
      message: 'Save changes to “未命名” before closing?',
      detail: '',
      buttons: ['Save', "Don't Save", 'Cancel'],
    });
    if (closes) await expect.poll(() => named(ed, 'close_window').length).toBe(1);
    // The answer was handed over and acted on: a close would have been asked for by then.
    else await hostQuiet(ed);
    const after = ed.calls.slice(ed.calls.indexOf(named(ed, 'question_dialog')[0]) + 1).map((c) => c.name);
    expect(after.filter((n) => then.includes(n))).toEqual(then);
    expect(after.includes('close_window')).toBe(closes);
  });

  it("Open over edits asks first: Cancel stops before the file dialog, Don't Save goes on", async () => {
    const doc = '{"nodes":[{"id":"o","data":{"label":"Opened"},"position":{"x":0,"y":0}}],"edges":[]}';
    const ed = await open(
      scripted([2, 1], ({ name }) =>
        name === 'open_file_dialog' ? '/d/other.pmarch' : name === 'load_flowchart' ? doc : null,
      ),
    );
    const { page } = ed;
    await page.getByTitle('Start', { exact: true }).click();
    await page.getByRole('button', { name: 'Open', exact: true }).click();
    await expect.poll(() => named(ed, 'question_dialog').length).toBe(1);
    expect(named(ed, 'question_dialog')[0].args.message).toBe(
      'Save changes to “未命名” before opening another document?',
    );
    // The answer was handed over and acted on: the file dialog would have been asked for by then.
    await hostQuiet(ed);
    expect(named(ed, 'open_file_dialog')).toHaveLength(0);
    expect(await nodeCount(page)).toBe(5);

    await page.getByRole('button', { name: 'Open', exact: true }).click();
    await expect.poll(() => ed.titles.at(-1)).toBe('other.pmarch - Plotmarch');
    await expect.poll(() => nodeCount(page)).toBe(1);
    expect(await page.locator('.pm-action-undo').isDisabled()).toBe(true);
  });

  it('New asks, then shows an empty untitled document', async () => {
    const ed = await open(scripted([1]));
    const { page } = ed;
    await page.getByTitle('Start', { exact: true }).click();
    await page.keyboard.press('Control+n');
    await expect.poll(() => nodeCount(page)).toBe(0);
    expect(named(ed, 'question_dialog')).toHaveLength(1);
    expect(ed.titles.at(-1)).toBe('未命名 - Plotmarch');
  });

  it('writes a recovery copy after an edit, and the next start offers it and restores it', async () => {
    const ed = await open();
    await ed.page.getByTitle('End', { exact: true }).click();
    await expect.poll(() => named(ed, 'write_recovery').length, { timeout: 10_000 }).toBe(1);
    const copy = named(ed, 'write_recovery')[0].args as { data: string; path: string | null };
    expect(copy.path).toBeNull();
    expect((JSON.parse(copy.data) as Doc).nodes).toHaveLength(5);
    await ed.close();

    const time = new Date(2026, 0, 2, 7, 4).getTime();
    const next = await chromium.open({
      host: scripted([0], ({ name }) =>
        name === 'take_recovery' ? { data: copy.data, path: '/d/kept.pmarch', time } : null,
      ),
    });
    await expect.poll(() => next.titles.at(-1)).toBe('*kept.pmarch - Plotmarch');
    expect(named(next, 'question_dialog')[0].args).toEqual({
      message: 'Restore the unsaved changes to “kept.pmarch” from 2026-01-02 07:04?',
      detail: '',
      buttons: ['Restore', 'Discard'],
    });
    await expect.poll(() => nodeCount(next.page)).toBe(5);
  });

  it('after a crash tells the user, then opens the file the window was started for', async () => {
    const file = '{"nodes":[{"id":"s","data":{"label":"Started"},"position":{"x":0,"y":0}}],"edges":[]}';
    const ed = await chromium.open({
      // Alerts are kept in the page: the notice may come before a test could listen for it.
      initScript: 'window.__alerts = []; window.alert = (text) => window.__alerts.push(String(text));',
      host: scripted([], ({ name }) =>
        name === 'startup_state'
          ? { file: '/d/started.pmarch', crashed: true }
          : name === 'load_flowchart'
            ? file
            : null,
      ),
    });
    await expect.poll(() => ed.titles.at(-1)).toBe('started.pmarch - Plotmarch');
    await ed.page.getByText('Started').waitFor();
    expect(await ed.page.evaluate(() => (window as unknown as { __alerts: string[] }).__alerts)).toEqual([
      'The editor stopped unexpectedly and was restarted.',
    ]);
    expect(ed.titles[0]).toBe('未命名 - Plotmarch');
  });
});
