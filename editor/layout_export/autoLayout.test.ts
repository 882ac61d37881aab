import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode } from '../model/records';
import { autoLayout, type AutoLayoutDeps } from './autoLayout';
import type { LayoutEngine } from './layoutEngine';

const n = (id: string, x = 0, y = 0): FlowNode => ({ id, data: { label: id }, position: { x, y } });
const e = (id: string, source: string, target: string, type?: string): FlowEdge => ({
  id,
  source,
  target,
  ...(type ? { type } : {}),
});

function harness(engine: LayoutEngine, nodes: FlowNode[], edges: FlowEdge[]) {
  const state = { nodes: nodes as readonly FlowNode[], edges: edges as readonly FlowEdge[], replaced: 0 };
  const timers: { fn: () => void; ms: number }[] = [];
  const fits: unknown[] = [];
  const errors: unknown[][] = [];
  const deps: AutoLayoutDeps = {
    lists: () => ({ nodes: state.nodes, edges: state.edges }),
    replaceLists: (nextNodes, nextEdges) => {
      state.nodes = nextNodes;
      state.edges = nextEdges;
      state.replaced++;
    },
    engine,
    fitView: (options) => fits.push(options),
    later: (fn, ms) => timers.push({ fn, ms }),
    logError: (...args) => errors.push(args),
  };
  return { state, timers, fits, errors, deps };
}

/** An engine whose answer the test releases by hand. */
function heldEngine() {
  const requests: {
    graph: { children: { id: string }[] };
    answer(value: unknown): void;
    fail(error: unknown): void;
  }[] = [];
  const engine: LayoutEngine = {
    start() {},
    layout: (graph) =>
      new Promise((resolve, reject) => {
        requests.push({ graph: graph as { children: { id: string }[] }, answer: resolve, fail: reject });
      }),
  };
  return { engine, requests };
}

describe('automatic layout', () => {
  it('applies the answer to the lists current on arrival, then fits 50 ms later with padding 0.2 over 300 ms', async () => {
    const { engine, requests } = heldEngine();
    const h = harness(engine, [n('1'), n('2'), n('3')], [e('a', '1', '2', 'straight'), e('b', '2', '3')]);
    const done = autoLayout(h.deps);
    expect(requests[0]!.graph.children.map((c) => c.id)).toEqual(['1', '2', '3']);
    // Meanwhile the user deletes node 2 and adds node-5 and a connection.
    h.state.nodes = [h.state.nodes[0]!, h.state.nodes[2]!, n('node-5', 287.4, 163.9)];
    h.state.edges = [...h.state.edges, e('c', '1', 'node-5', 'step')];
    requests[0]!.answer({
      children: [
        { id: '1', x: 12, y: 12 },
        { id: '2', x: 12, y: 140 },
        { id: '3', x: 12, y: 268 },
      ],
    });
    await done;
    expect(h.state.nodes.map((x) => [x.id, x.position])).toEqual([
      ['1', { x: 12, y: 12 }],
      ['3', { x: 12, y: 268 }],
      ['node-5', { x: 287.4, y: 163.9 }],
    ]);
    expect(h.state.edges.map((x) => x.type)).toEqual(['editable', 'editable', 'editable']);
    expect(h.fits).toEqual([]);
    expect(h.timers.map((t) => t.ms)).toEqual([50]);
    h.timers[0]!.fn();
    expect(h.fits).toEqual([{ padding: 0.2, duration: 300 }]);
  });

  it('changes nothing, fits nothing and only logs when the engine fails', async () => {
    const { engine, requests } = heldEngine();
    const h = harness(engine, [n('1')], [e('a', '1', 'ghost')]);
    const before = { nodes: h.state.nodes, edges: h.state.edges };
    const done = autoLayout(h.deps);
    requests[0]!.fail(new Error('Referenced shape does not exist: ghost'));
    await done;
    expect(h.state.replaced).toBe(0);
    expect(h.state.nodes).toBe(before.nodes);
    expect(h.state.edges).toBe(before.edges);
    expect(h.timers).toEqual([]);
    expect(h.errors).toHaveLength(1);
    expect(String(h.errors[0]![1])).toContain('Referenced shape does not exist: ghost');
  });

  it('lets the last of two overlapping runs win', async () => {
    const { engine, requests } = heldEngine();
    const h = harness(engine, [n('1')], []);
    const first = autoLayout(h.deps);
    const second = autoLayout(h.deps);
    requests[1]!.answer({ children: [{ id: '1', x: 5, y: 5 }] });
    await second;
    requests[0]!.answer({ children: [{ id: '1', x: 9, y: 9 }] });
    await first;
    expect(h.state.nodes[0]!.position).toEqual({ x: 9, y: 9 });
    expect(h.state.replaced).toBe(2);
  });
});
