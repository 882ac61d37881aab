import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode } from '../model/records';
import { autoLayout, type AutoLayoutDeps } from './autoLayout';
import { createWorkerEngine, type LayoutEngine, type WorkerPort } from './layoutEngine';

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
  const told = { failures: 0 };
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
    tellFailure: () => told.failures++,
  };
  return { state, timers, fits, errors, told, deps };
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

  it.each([
    ['an answer', (r: { answer(v: unknown): void }) => r.answer({ children: [{ id: '1', x: 40, y: 80 }] })],
    ['a failure', (r: { fail(e: unknown): void }) => r.fail(new Error('engine gone'))],
  ])('drops %s that comes after another document was opened', async (_name, settle) => {
    const { engine, requests } = heldEngine();
    const h = harness(engine, [n('1', 5, 6)], []);
    let generation = 1;
    const done = autoLayout({ ...h.deps, generation: () => generation });
    // The user opens another chart whose first node has the same id.
    generation = 2;
    h.state.nodes = [n('1', 300, 400)];
    settle(requests[0]!);
    await done;
    expect(h.state.nodes[0]!.position).toEqual({ x: 300, y: 400 });
    expect([h.state.replaced, h.timers.length, h.told.failures, h.errors.length]).toEqual([0, 0, 0, 0]);
  });

  /** A worker that registers, then answers every layout request as `answer` says. */
  const workerAnswering = (answer: (port: WorkerPort, id: number) => void): WorkerPort => {
    const port: WorkerPort = {
      onmessage: null,
      onerror: null,
      terminate() {},
      postMessage(message) {
        const { id, cmd } = message as { id: number; cmd: string };
        queueMicrotask(() => (cmd === 'register' ? port.onmessage?.({ data: { id } }) : answer(port, id)));
      },
    };
    return port;
  };

  it.each<[string, () => LayoutEngine, string]>([
    [
      'the engine refuses the graph',
      () => ({
        start() {},
        layout: () => Promise.reject(new Error('Referenced shape does not exist: ghost')),
      }),
      'Referenced shape does not exist: ghost',
    ],
    [
      'the engine runs out of stack in its worker',
      () =>
        createWorkerEngine([
          () =>
            workerAnswering((port, id) =>
              port.onmessage?.({ data: { id, error: { message: 'Maximum call stack size exceeded' } } }),
            ),
        ]),
      'Maximum call stack size exceeded',
    ],
    [
      'the worker dies while laying out',
      () => createWorkerEngine([() => workerAnswering((port) => port.onerror?.({ message: 'out of memory' }))]),
      'out of memory',
    ],
    [
      'no worker can be started',
      () =>
        createWorkerEngine([
          () => {
            throw new Error('no workers here');
          },
        ]),
      'Layout engine could not be started',
    ],
  ])('changes nothing, fits nothing, logs and tells the user when %s', async (_case, makeEngine, reason) => {
    const h = harness(makeEngine(), [n('1'), n('2')], [e('a', '1', '2')]);
    const before = { nodes: h.state.nodes, edges: h.state.edges };
    await autoLayout(h.deps);
    expect(h.state.replaced).toBe(0);
    expect(h.state.nodes).toBe(before.nodes);
    expect(h.state.edges).toBe(before.edges);
    expect(h.timers).toEqual([]);
    expect(h.errors).toHaveLength(1);
    expect(h.errors[0]![0]).toBe('Layout failed:');
    expect(String(h.errors[0]![1])).toContain(reason);
    expect(h.told.failures).toBe(1);
  });

  it('tells nothing when the layout succeeds', async () => {
    const h = harness(
      createWorkerEngine([
        () =>
          workerAnswering((port, id) =>
            port.onmessage?.({ data: { id, data: { children: [{ id: '1', x: 3, y: 4 }] } } }),
          ),
      ]),
      [n('1')],
      [],
    );
    await autoLayout(h.deps);
    expect(h.state.nodes[0]!.position).toEqual({ x: 3, y: 4 });
    expect(h.errors).toEqual([]);
    expect(h.told.failures).toBe(0);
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
