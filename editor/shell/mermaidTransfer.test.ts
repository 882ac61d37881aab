import { describe, expect, it } from 'vitest';
import { readMermaid, writeMermaid } from '../interchange/mermaid';
import type { FlowNode } from '../model/records';
import {
  copyMermaidText,
  exportMermaidFile,
  importReportText,
  pasteMermaidText,
  type TransferHost,
} from './mermaidTransfer';
import { EditorStore } from './store';
import { FakeClock, FakeHost, MemorySettings } from './testDoubles';

const CHART =
  'flowchart LR\n  A([Go]) --> B{OK?}\n  B -->|Yes| C[Ship]\n  B -->|No| D([Stop])\n  classDef hot fill:#f00\n';

/** A layout that puts the nodes on a diagonal, so a test can tell it ran. */
const diagonal = async (nodes: readonly FlowNode[]) =>
  nodes.map((n, i) => ({ ...n, position: { x: i * 200, y: i * 100 } }));

function setup() {
  const host = new FakeHost();
  const alerts: string[] = [];
  const titles: string[] = [];
  const store = new EditorStore({
    host,
    clock: new FakeClock(new Date(2025, 2, 14, 9, 30, 5)),
    alert: (t) => alerts.push(t),
    log: () => undefined,
    setTitle: (t) => titles.push(t),
    settings: new MemorySettings(),
  });
  store.start();
  store.setArranger(diagonal);
  return { store, host, alerts, titles, s: () => store.getSnapshot() };
}

function fakeTransfer(answer: string | null | Error = '/out/chart.mmd') {
  const written = new Map<string, string>();
  const alerts: string[] = [];
  let clipboard = '';
  const host: TransferHost = {
    saveDialog: async () => {
      if (answer instanceof Error) throw answer;
      return answer;
    },
    saveText: async (path, content) => void written.set(path, content),
    writeClipboard: async (text) => void (clipboard = text),
    alert: (text) => alerts.push(text),
    now: () => new Date(2025, 2, 14, 9, 30, 5),
  };
  return { host, written, alerts, clipboard: () => clipboard };
}

describe('opening a Mermaid file', () => {
  it('gives a new untitled document, laid out, that Save never writes over the file', async () => {
    const { store, host, s, titles } = setup();
    host.files.set('/d/chart.mmd', CHART);
    host.openDialogAnswers.push('/d/chart.mmd');
    await store.openDocument();
    expect(s().nodes.map((n) => [n.id, n.type, n.position])).toEqual([
      ['A', 'input', { x: 0, y: 0 }],
      ['B', 'condition', { x: 200, y: 100 }],
      ['C', undefined, { x: 400, y: 200 }],
      ['D', 'output', { x: 600, y: 300 }],
    ]);
    expect(s().edges.map((e) => [e.source, e.target, e.sourceHandle])).toEqual([
      ['A', 'B', undefined],
      ['B', 'C', 'left-out'],
      ['B', 'D', 'right-out'],
    ]);
    expect(s()).toMatchObject({ currentPath: null, hasEdits: true });
    expect(titles.at(-1)).toContain('未命名');
    expect(s().statusMessage).toBe('Mermaid imported. kept, not shown: classDef; approximated: direction LR');

    host.saveDialogAnswers.push(null);
    await store.saveDocument();
    expect(host.calls.map((c) => c.name)).toEqual([
      'open_file_dialog',
      'present_open_document',
      'load_flowchart',
      'save_file_dialog',
    ]);
    expect(host.files.get('/d/chart.mmd')).toBe(CHART);
  });

  it('refuses text it cannot read with its line and column, and keeps the document', async () => {
    const { store, host, s, alerts } = setup();
    const before = s();
    host.files.set('/d/bad.mermaid', 'flowchart TD\n  A --> B\n  B --> C[oops\n');
    host.openDialogAnswers.push('/d/bad.mermaid');
    await store.openDocument();
    expect(alerts).toHaveLength(1);
    expect(alerts[0]).toContain('line 3, column 10: the shape "[" is not closed');
    expect(s().nodes).toBe(before.nodes);
    expect(s().currentPath).toBe(before.currentPath);
  });

  it('reads a .pmarch file as a document even when its text looks like Mermaid', async () => {
    const { store, host, alerts, s } = setup();
    const before = s().nodes;
    host.files.set('/d/odd.pmarch', 'flowchart TD\nA-->B');
    host.openDialogAnswers.push('/d/odd.pmarch');
    await store.openDocument();
    expect(alerts).toHaveLength(1);
    expect(s().nodes).toBe(before);
  });
});

describe('pasting Mermaid text', () => {
  it('adds the chart right of the one there, selected, and one undo takes it away', async () => {
    const { store, s } = setup();
    const before = s();
    await pasteMermaidText(store, 'graph TD\n  1[Again] --> X[New]', diagonal);
    const added = s().nodes.slice(before.nodes.length);
    // The sample holds a node "1": the pasted one takes a free id, and its connection follows it.
    expect(added.map((n) => [n.id, n.data?.label, n.selected])).toEqual([
      ['1-2', 'Again', true],
      ['X', 'New', true],
    ]);
    expect(s().edges.at(-1)).toMatchObject({ source: '1-2', target: 'X', selected: true });
    const right = Math.max(...before.nodes.map((n) => n.position.x + 150));
    expect(added[0]!.position.x).toBeGreaterThan(right);
    expect(added[0]!.position.y).toBe(Math.min(...before.nodes.map((n) => n.position.y)));
    expect(
      s()
        .nodes.slice(0, before.nodes.length)
        .some((n) => n.selected),
    ).toBe(false);
    store.undo();
    expect(s().nodes.map((n) => n.id)).toEqual(before.nodes.map((n) => n.id));
    expect(s().edges.map((e) => e.id)).toEqual(before.edges.map((e) => e.id));
  });

  it("keeps a pasted subgraph's members with the pasted nodes when their ids were taken", async () => {
    const { store, s } = setup();
    await pasteMermaidText(store, 'flowchart TD\n  subgraph S\n    1[Mine] --> X\n  end', diagonal);
    const out = writeMermaid(s().nodes, s().edges);
    expect(out).toContain('    subgraph S\n      1-2\n      X\n    end\n');
  });

  it('tells why text cannot be read and changes nothing', async () => {
    const { store, s } = setup();
    const before = s();
    const alerts: string[] = [];
    await pasteMermaidText(store, 'flowchart TD\n  A -->', diagonal, (t) => alerts.push(t));
    expect(alerts).toEqual(['The pasted Mermaid text cannot be read:\nline 2, column 5: the link has no target node']);
    expect(s().nodes).toBe(before.nodes);
    expect(s().canUndo).toBe(false);
  });
});

describe('Export Mermaid and Copy as Mermaid', () => {
  it('writes the chart to the chosen file; the text reads back to the same chart', async () => {
    const { store, s } = setup();
    const t = fakeTransfer();
    await exportMermaidFile(store, t.host);
    const text = t.written.get('/out/chart.mmd')!;
    expect(text.startsWith('flowchart TD\n')).toBe(true);
    const back = readMermaid(text);
    expect(back.nodes).toEqual(s().nodes);
    expect(back.edges).toEqual(s().edges);
    expect(s().statusMessage).toBe('Mermaid exported');
  });

  it('writes nothing when the dialog is cancelled, and tells a failure', async () => {
    const { store } = setup();
    const cancelled = fakeTransfer(null);
    await exportMermaidFile(store, cancelled.host);
    expect(cancelled.written.size).toBe(0);
    const failed = fakeTransfer(new Error('Failed to write file: Permission denied (os error 13)'));
    await exportMermaidFile(store, failed.host);
    expect(failed.alerts).toEqual(['Export failed: Failed to write file: Permission denied (os error 13)']);
  });

  it('copies the selected nodes and the connections between them, or else the whole chart', async () => {
    const { store } = setup();
    const t = fakeTransfer();
    await copyMermaidText(store, t.host);
    expect(readMermaid(t.clipboard()).nodes.map((n) => n.id)).toEqual(['1', '2', '3', '4']);
    store.applyNodeChangeSet([
      { type: 'select', id: '1', selected: true },
      { type: 'select', id: '2', selected: true },
    ]);
    await copyMermaidText(store, t.host);
    const copied = readMermaid(t.clipboard());
    expect(copied.nodes.map((n) => n.id)).toEqual(['1', '2']);
    expect(copied.edges.map((e) => e.id)).toEqual(['e1-2']);
  });
});

describe('the import report', () => {
  const report = { kept: { subgraph: 2, click: 1 }, approximated: { 'shape:odd': 3, 'direction:RL': 1, 'head:o': 1 } };
  it.each([
    [
      'en',
      'Mermaid imported. kept, not shown: subgraphs ×2, click actions; approximated: shape odd ×3, direction RL, circle ends',
    ],
    ['zh', '已导入 Mermaid。已保留但未显示: 子图 ×2、点击动作；近似显示: 形状 odd ×3、方向 RL、圆形端点'],
  ])('%s', (language, text) => {
    expect(importReportText(language, report)).toBe(text);
    expect(importReportText(language, { kept: {}, approximated: {} })).toBe(text.split(/[.。]/)[0]);
  });
});
