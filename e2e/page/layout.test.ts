// Automatic layout in the built page: engine in a worker served from the page's own files.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { canvasAtRest, openEditor, usePageBrowser, type EditorPage, type HostCall, mapNodeCount } from './harness';

interface DocNode {
  id: string;
  type?: string;
  data: Record<string, unknown>;
  position: { x: number; y: number };
  measured?: { width: number; height: number };
}
interface DocEdge {
  id: string;
  source: string;
  target: string;
  type?: string;
}

const node = (id: string, type: string | undefined, x: number, y: number): DocNode => ({
  id,
  ...(type ? { type } : {}),
  data: { label: id, color: '', borderColor: '#334155', description: '' },
  position: { x, y },
});

const CHAIN = {
  nodes: [node('s', 'input', 400, 300), node('p', undefined, 0, 0), node('e', 'output', 500, 10)],
  edges: [
    { id: 'sp', source: 's', target: 'p', type: 'straight' },
    { id: 'pe', source: 'p', target: 'e', type: 'step' },
  ] as DocEdge[],
};
const FORK = {
  nodes: [node('a', 'output', 0, 0), node('src', 'input', 300, 400), node('b', 'output', 600, 0)],
  edges: [
    { id: 'x', source: 'src', target: 'a' },
    { id: 'y', source: 'src', target: 'b' },
  ] as DocEdge[],
};

/** A host that opens `doc` and records saved documents. */
function hostFor(doc: { nodes: DocNode[]; edges: DocEdge[] }, saved: string[]) {
  return ({ name, args }: HostCall) => {
    switch (name) {
      case 'open_file_dialog':
        return { value: '/docs/test.pmarch' };
      case 'load_flowchart':
        return { value: JSON.stringify(doc, null, 2) };
      case 'save_flowchart':
        saved.push(String(args.data));
        return { value: null };
      default:
        return { value: null };
    }
  };
}

async function openDoc(editor: EditorPage, count: number) {
  await editor.page.getByRole('button', { name: 'Open', exact: true }).click();
  // Only nodes in view are drawn, but every node is drawn once to be measured, and the overview map
  // shows each node that has its size; a layout before that would use the sizes of unmeasured nodes.
  await expect.poll(() => mapNodeCount(editor.page)).toBe(count);
  const drawn = await editor.page.locator('.react-flow__node').count();
  for (let i = 0; i < drawn; i++) await editor.page.locator('.react-flow__node').nth(i).waitFor();
}

/** The document as saved now (the first save asks for a name, which the host allows). */
async function savedDoc(editor: EditorPage, saved: string[]): Promise<{ nodes: DocNode[]; edges: DocEdge[] }> {
  const before = saved.length;
  await editor.page.keyboard.press('Control+s');
  await expect.poll(() => saved.length).toBe(before + 1);
  return JSON.parse(saved[before]!) as { nodes: DocNode[]; edges: DocEdge[] };
}

/**
 * Lays out and waits for the view fit that follows the new positions: the fit's animation starts (it
 * does even when the view is already there) and ends.
 */
async function layoutAndSettle(page: Page) {
  await page.getByRole('button', { name: 'Layout', exact: true }).click();
  await page
    .waitForFunction(
      () => {
        const renderer = document.querySelector('.react-flow__renderer') as
          (Element & { __transition?: object }) | null;
        return !!renderer?.__transition && Object.keys(renderer.__transition).length > 0;
      },
      undefined,
      { polling: 'raf', timeout: 15_000 },
    )
    .catch(() => {
      throw new Error('no view fit followed the layout');
    });
  await canvasAtRest(page);
}

describe('automatic layout in the page', () => {
  const chromium = usePageBrowser();
  async function open(doc: { nodes: DocNode[]; edges: DocEdge[] }) {
    const saved: string[] = [];
    const host = hostFor(doc, saved);
    const editor = await openEditor(chromium.browser, chromium.url, {
      host: (call) => (call.name === 'save_file_dialog' ? { value: '/docs/out.pmarch' } : host(call)),
    });
    const errors: string[] = [];
    editor.page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    await openDoc(editor, doc.nodes.length);
    return { editor, saved, errors };
  }

  const waitForMove = async (editor: EditorPage, saved: string[], id: string, from: { x: number; y: number }) => {
    let doc = await savedDoc(editor, saved);
    await expect
      .poll(async () => {
        doc = await savedDoc(editor, saved);
        const p = doc.nodes.find((n) => n.id === id)!.position;
        return p.x !== from.x || p.y !== from.y;
      })
      .toBe(true);
    return doc;
  };

  it('stacks a chain in three layers, makes every connection editable and gives the same positions twice', async () => {
    const { editor, saved } = await open(CHAIN);
    await layoutAndSettle(editor.page);
    const first = await waitForMove(editor, saved, 'p', { x: 0, y: 0 });
    const pos = Object.fromEntries(first.nodes.map((n) => [n.id, n.position]));
    expect(pos.s!.x).toBe(pos.p!.x);
    expect(pos.p!.x).toBe(pos.e!.x);
    // Layers 80 apart below the 48 px tall nodes.
    expect(pos.p!.y - pos.s!.y).toBeGreaterThanOrEqual(48 + 80);
    expect(pos.e!.y - pos.p!.y).toBeGreaterThanOrEqual(48 + 80);
    expect(first.edges.map((e) => e.type)).toEqual(['editable', 'editable']);

    await layoutAndSettle(editor.page);
    const second = await savedDoc(editor, saved);
    expect(second.nodes.map((n) => n.position)).toEqual(first.nodes.map((n) => n.position));

    // The engine runs in a worker loaded from the page's own files, not from a fallback copy.
    const workers = editor.page.workers().map((w) => w.url());
    expect(workers.some((url) => url.startsWith(chromium.url) && /\/assets\/elk-worker[^/]*\.js$/.test(url))).toBe(
      true,
    );
    await editor.close();
  });

  it('puts two targets of one source side by side in the layer below it and fits the view to them', async () => {
    const { editor, saved } = await open(FORK);
    await layoutAndSettle(editor.page);
    const doc = await waitForMove(editor, saved, 'src', { x: 300, y: 400 });
    const pos = Object.fromEntries(doc.nodes.map((n) => [n.id, n.position]));
    expect(pos.a!.y).toBe(pos.b!.y);
    expect(pos.a!.y).toBeGreaterThanOrEqual(pos.src!.y + 48 + 80);
    expect(Math.abs(pos.a!.x - pos.b!.x)).toBeGreaterThanOrEqual(150 + 60);

    // After the animated fit (waited out above) every node lies inside the canvas area.
    const area = (await editor.page.locator('.react-flow').boundingBox())!;
    for (const box of await editor.page
      .locator('.react-flow__node')
      .evaluateAll((els) => els.map((e) => e.getBoundingClientRect().toJSON()))) {
      expect(box.left).toBeGreaterThanOrEqual(area.x);
      expect(box.right).toBeLessThanOrEqual(area.x + area.width);
      expect(box.top).toBeGreaterThanOrEqual(area.y);
      expect(box.bottom).toBeLessThanOrEqual(area.y + area.height);
    }
    await editor.close();
  });

  it('applies a large chart over several frames as one step: one undo puts every node back, redo lays it out again', async () => {
    // More nodes than one frame's slice: a chain across the page, which the layout stacks top to bottom.
    const count = 260;
    const big = {
      nodes: Array.from({ length: count }, (_, i) => node(`n${i}`, i === 0 ? 'input' : undefined, 200 * i, 0)),
      edges: Array.from({ length: count - 1 }, (_, i) => ({ id: `e${i}`, source: `n${i}`, target: `n${i + 1}` })),
    };
    const { editor, saved } = await open(big);
    await layoutAndSettle(editor.page);
    const laid = await waitForMove(editor, saved, `n${count - 1}`, big.nodes[count - 1]!.position);
    const ys = laid.nodes.map((n) => n.position.y);
    expect(ys.every((y, i) => i === 0 || y > ys[i - 1]!)).toBe(true);
    expect(laid.edges.every((e) => e.type === 'editable')).toBe(true);

    await editor.page.keyboard.press('Control+z');
    const undone = await savedDoc(editor, saved);
    expect(undone.nodes.map((n) => n.position)).toEqual(big.nodes.map((n) => n.position));
    expect(undone.edges.map((e) => e.type ?? null)).toEqual(big.edges.map(() => null));
    await editor.page.keyboard.press('Control+y');
    expect((await savedDoc(editor, saved)).nodes.map((n) => n.position)).toEqual(laid.nodes.map((n) => n.position));
    await editor.close();
  });

  it('never meets a connection that names a missing node: Open refuses the file, and Layout still works', async () => {
    const { editor, saved, errors } = await open(CHAIN);
    const broken = {
      nodes: CHAIN.nodes,
      edges: [...CHAIN.edges, { id: 'bad', source: 'p', target: 'ghost', type: 'step' }],
    };
    const alerts: string[] = [];
    editor.page.on('dialog', (d) => {
      alerts.push(d.message());
      void d.dismiss();
    });
    const host = hostFor(broken, saved);
    editor.setHost((call) => (call.name === 'save_file_dialog' ? { value: '/docs/out.pmarch' } : host(call)));
    await editor.page.getByRole('button', { name: 'Open', exact: true }).click();
    await expect
      .poll(() => alerts)
      .toEqual(['Failed to open the file\nconnection 3 names the target "ghost", which is no node']);
    const before = await savedDoc(editor, saved);
    expect(before.edges.map((e) => e.id)).toEqual(['sp', 'pe']);
    await layoutAndSettle(editor.page);
    await waitForMove(editor, saved, 'p', { x: 0, y: 0 });
    // The refused Open is logged; nothing else is.
    expect(errors.filter((e) => !e.startsWith('Open failed:'))).toEqual([]);
    await editor.close();
  });
});
