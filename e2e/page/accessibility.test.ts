// The page checked by axe-core against the WCAG 2.0, 2.1 and 2.2 A and AA rules, in both languages, in the
// states a user meets: start-up, a selected node, the open label editor, the canvas menu, the shortcut
// sheet and a pending unsaved-work question.
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { clickNodeCorner, pageReady, usePageBrowser, type EditorPage } from './harness';

const chromium = usePageBrowser();
const AXE_SOURCE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];

interface Violation {
  id: string;
  help: string;
  nodes: { target: string[]; failureSummary?: string }[];
}

/** The rules broken on the page as it stands, each with the first few places. */
async function violations(page: Page): Promise<string[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: AXE_SOURCE });
  const found = await page.evaluate(async (tags) => {
    const axe = (window as unknown as { axe: { run(c: unknown, o: unknown): Promise<{ violations: unknown[] }> } }).axe;
    const result = await axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] });
    return result.violations as Violation[];
  }, TAGS);
  return found.map(
    (v) =>
      `${v.id} (${v.help}): ${v.nodes
        .slice(0, 3)
        .map((n) => `${n.target.join(' ')} ${n.failureSummary ?? ''}`)
        .join(' | ')}`,
  );
}

/** The host answers every command at once, except a question, which stays open until `answer`. */
function holdingHost() {
  let answer: (index: number | null) => void = () => undefined;
  return {
    host: (call: { name: string }) =>
      call.name === 'question_dialog'
        ? new Promise<{ value: unknown }>((resolve) => (answer = (index) => resolve({ value: index })))
        : { value: null },
    answer: (index: number | null) => answer(index),
  };
}

describe.each(['en', 'zh'] as const)('accessibility rules (%s)', (language) => {
  let editor: EditorPage | undefined;

  it('breaks none in any state a user meets', async () => {
    const questions = holdingHost();
    editor = await chromium.open({ host: questions.host });
    const { page } = editor;
    await pageReady(page);
    if (language === 'zh') {
      await page.getByRole('button', { name: '中文' }).click();
      await expect.poll(() => page.locator('html').getAttribute('lang')).toBe('zh');
    }
    const found: Record<string, string[]> = {};

    found['start-up'] = await violations(page);

    await clickNodeCorner(page, '2');
    await expect.poll(() => page.locator('.react-flow__node.selected').count()).toBe(1);
    found['a selected node'] = await violations(page);

    await page.keyboard.press('F2');
    await page.locator('.react-flow__node textarea').waitFor();
    found['the open label editor'] = await violations(page);
    await page.keyboard.press('Escape');

    const pane = (await page.locator('.react-flow__pane').boundingBox())!;
    await page.mouse.click(pane.x + pane.width - 60, pane.y + 60, { button: 'right' });
    await page.locator('.pm-context-menu').waitFor();
    found['the canvas menu'] = await violations(page);
    await page.keyboard.press('Escape');
    await page.locator('.pm-context-menu').waitFor({ state: 'detached' });

    await page.keyboard.press('F1');
    await page.locator('.pm-sheet').waitFor();
    found['the shortcut sheet'] = await violations(page);
    await page.keyboard.press('Escape');
    await page.locator('.pm-sheet').waitFor({ state: 'detached' });

    // An edit, then New: the unsaved-work question is asked and not yet answered.
    await page.keyboard.press('Control+d');
    await page.keyboard.press('Control+n');
    await expect.poll(() => editor!.calls.some((c) => c.name === 'question_dialog')).toBe(true);
    found['a pending question'] = await violations(page);
    questions.answer(null);

    expect(found).toEqual(Object.fromEntries(Object.keys(found).map((state) => [state, []])));
  });
});
