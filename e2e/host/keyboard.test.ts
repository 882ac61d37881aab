// The reference chart built in the real program by key presses from the X server alone (xdotool), as a
// keyboard user would; the focus ring is looked at in a screenshot.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { answerDialog, sampleDrawn, useApp } from './app';

interface Doc {
  nodes: { id: string; type?: string; data: { label: string } }[];
  edges: { source: string; target: string; sourceHandle?: string; label?: string }[];
}

describe('the keyboard in the real program', () => {
  const { home, app } = useApp({ ready: sampleDrawn });

  it('builds the reference chart from key presses alone', async () => {
    const [window] = app.windows();
    execFileSync('xdotool', ['windowfocus', '--sync', window!]);
    let presses = 0;
    let characters = 0;
    const key = async (...keys: string[]) => {
      for (const k of keys) {
        execFileSync('xdotool', ['key', '--window', window!, k]);
        presses++;
        await app.roundTrip();
      }
    };
    const editorOpen = () => app.run<boolean>(`return document.activeElement?.tagName === 'TEXTAREA';`);
    const label = async (text: string) => {
      await expect.poll(editorOpen).toBe(true);
      execFileSync('xdotool', ['type', '--window', window!, '--delay', '20', text]);
      characters += [...text].length;
      await key('Return');
      await expect.poll(editorOpen).toBe(false);
    };
    const nodeCount = () => app.run<number>(`return Number(document.querySelector('.plotmarch-minimap-bitmap')?.dataset.nodes ?? 0);`);

    await key('ctrl+n');
    await expect.poll(nodeCount).toBe(0);
    for (let i = 0; i < 30; i++) {
      const title = await app.run<string>(`return document.activeElement?.getAttribute('title') ?? '';`);
      if (title.startsWith('Start')) break;
      await key('Tab');
    }
    await key('Return');
    await expect.poll(nodeCount).toBe(1);
    await key('ctrl+Down');
    await label('Receive order');
    await key('ctrl+shift+Down');
    await label('In stock?');
    await key('ctrl+Left');
    await label('Pack');
    await key('ctrl+Down');
    await label('End');
    await key('alt+Up', 'alt+Right');
    await key('ctrl+Right');
    await label('Back-order');
    await key('shift+Tab', 'ctrl+space', 'ctrl+l');
    await expect.poll(nodeCount).toBe(6);

    // The focus ring shows on the focused node.
    const shot = await app.screenshot();
    if (process.env.PLOTMARCH_SHOTS) writeFileSync(join(process.env.PLOTMARCH_SHOTS, 'keyboard.png'), shot);
    const ring = await app.run<string>(
      `const el = document.activeElement?.querySelector(':scope > .plotmarch-node');
       return el ? getComputedStyle(el).outlineStyle + ' ' + getComputedStyle(el).outlineWidth : '';`,
    );
    expect(ring).toBe('solid 2px');

    // Saved through the real file chooser (its keys are the dialog's, not the chart's).
    execFileSync('xdotool', ['key', '--window', window!, 'ctrl+s']);
    await answerDialog(app, { type: join(home.dir, 'keys'), key: 'Return' });
    const path = join(home.dir, 'keys.pmarch');
    await expect.poll(() => existsSync(path)).toBe(true);
    const doc = JSON.parse(readFileSync(path, 'utf8')) as Doc;
    const byLabel = new Map(doc.nodes.map((n) => [n.data.label, n.id]));
    const edge = (from: string, to: string) =>
      doc.edges.find((e) => e.source === byLabel.get(from) && e.target === byLabel.get(to));
    expect(doc.nodes).toHaveLength(6);
    expect(doc.edges).toHaveLength(6);
    expect(edge('In stock?', 'Pack')?.label).toBe('Yes');
    expect(edge('In stock?', 'Back-order')?.label).toBe('No');
    expect(edge('Pack', 'End')).toBeDefined();
    expect(edge('Back-order', 'End')).toBeDefined();
    console.log(`reference chart in the real program: ${presses} key presses and ${characters} label characters`);
    expect(presses).toBeLessThanOrEqual(45);
  });
});
