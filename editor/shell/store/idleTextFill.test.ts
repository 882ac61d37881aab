import { describe, expect, it } from 'vitest';
import { documentText, writtenJsonText } from '../../model/documentText';
import type { FlowEdge, FlowNode } from '../../model/records';
import { IDLE_FILL_MIN_RECORDS, IDLE_SLICE_MS, IdleTextFill, type IdleTimers } from './idleTextFill';

/** Timers run by hand; the clock moves a tenth of a millisecond each time it is read. */
function manualTimers() {
  let clock = 0;
  const due: { fn: () => void; cancelled: boolean }[] = [];
  const sliceTimes: number[] = [];
  const timers: IdleTimers = {
    later: (fn) => {
      const entry = { fn, cancelled: false };
      due.push(entry);
      return () => void (entry.cancelled = true);
    },
    now: () => (clock += 0.1),
  };
  const pending = () => due.filter((e) => !e.cancelled).length;
  /** Runs the next slice; false when none is due. */
  const step = () => {
    const entry = due.shift();
    if (!entry) return false;
    if (!entry.cancelled) {
      const start = clock;
      entry.fn();
      sliceTimes.push(clock - start);
    }
    return true;
  };
  const runAll = () => {
    while (step());
  };
  return { timers, pending, step, runAll, sliceTimes };
}

const node = (i: number, label = `步骤 ${i}`): FlowNode => ({
  id: `n${i}`,
  type: 'process',
  data: { label },
  position: { x: i * 10, y: i / 2 },
});
const link = (i: number): FlowEdge => ({ id: `e${i}`, source: `n${i}`, target: `n${i + 1}`, data: {} });

function bigDocument(count = IDLE_FILL_MIN_RECORDS + 1) {
  const nodes = Array.from({ length: count }, (_, i) => node(i));
  const edges = Array.from({ length: count - 1 }, (_, i) => link(i));
  return { nodes, edges };
}

describe('IdleTextFill', () => {
  // `joined`: whether the save joins the kept texts; a -0 or a lone surrogate leaves it to the writer.
  it.each<[string, { nodes: FlowNode[]; edges: FlowEdge[] }, boolean]>([
    ['nodes and connections', bigDocument(), true],
    ['nodes only', { nodes: bigDocument().nodes, edges: [] }, true],
    ['connections only', { nodes: [], edges: bigDocument().edges }, true],
    [
      'records the writer must write itself',
      {
        nodes: [...bigDocument().nodes, { id: 'z', position: { x: -0, y: 0 } }, node(-1, 'x\ud800')],
        edges: bigDocument().edges,
      },
      false,
    ],
  ])('keeps every record of %s in short slices, and the text stays the writer', (_name, { nodes, edges }, joined) => {
    const t = manualTimers();
    new IdleTextFill(t.timers).schedule(nodes, edges);
    t.runAll();
    expect(t.sliceTimes.length).toBeGreaterThan(1);
    // A slice stops at its budget (plus the one item it was writing and the reads of the clock).
    for (const ms of t.sliceTimes) expect(ms).toBeLessThanOrEqual(IDLE_SLICE_MS + 0.5);
    const expected = writtenJsonText({ nodes, edges });
    expect(documentText(nodes, edges)).toBe(expected);
    if (!joined) return;
    // Texts are kept: a change made in place, which the editor never makes, does not show.
    const first = nodes[0] ?? edges[0]!;
    (first as { id: string }).id = 'changed in place';
    expect(documentText(nodes, edges)).toBe(expected);
  });

  it('writes an edit made during the fill anew and drops the fill of the old lists', () => {
    const t = manualTimers();
    const fill = new IdleTextFill(t.timers);
    const { nodes, edges } = bigDocument();
    fill.schedule(nodes, edges);
    t.step();
    t.step();
    // One record already kept and one not yet reached are replaced by edits.
    const edited = [...nodes];
    edited[0] = { ...nodes[0]!, data: { label: 'edited first' } };
    edited[nodes.length - 1] = { ...nodes[nodes.length - 1]!, position: { x: 1, y: 2 } };
    fill.schedule(edited, edges);
    expect(t.pending()).toBe(1);
    t.runAll();
    const text = documentText(edited, edges);
    expect(text).toBe(writtenJsonText({ nodes: edited, edges }));
    expect(text).toContain('"edited first"');
    expect(documentText(nodes, edges)).toBe(writtenJsonText({ nodes, edges }));
  });

  it('does nothing for a small document, and nothing more once stopped', () => {
    const t = manualTimers();
    const fill = new IdleTextFill(t.timers);
    const small = bigDocument(10);
    fill.schedule(small.nodes, small.edges);
    expect(t.pending()).toBe(0);
    const big = bigDocument();
    fill.schedule(big.nodes, big.edges);
    t.step();
    fill.stop();
    expect(t.pending()).toBe(0);
  });
});
