import { describe, expect, it } from 'vitest';
import { DocumentReadError, DocumentWriteError } from './documentText';
import {
  answerDocumentRequest,
  createDocumentTextService,
  localDocumentText,
  WORKER_READY,
  WORKER_START_LIMIT_MS,
  type DocumentTextService,
  type TextWorkerPort,
} from './documentTextService';
import type { FlowEdge, FlowNode } from './records';

type Behaviour = 'works' | 'fails to load' | 'never loads' | 'dies on a request' | 'cannot copy';

/** A worker double: runs the worker's side on copies of the messages, as a real one would. */
function fakeWorker(behaviour: Behaviour) {
  const port: TextWorkerPort & { terminated: boolean } = {
    onmessage: null,
    onerror: null,
    terminated: false,
    terminate() {
      port.terminated = true;
    },
    postMessage(message) {
      if (behaviour === 'cannot copy') throw new DOMException('could not be cloned', 'DataCloneError');
      const request = structuredClone(message) as Parameters<typeof answerDocumentRequest>[0];
      queueMicrotask(() => {
        if (behaviour === 'dies on a request' || behaviour === 'fails to load') return port.onerror?.({});
        if (behaviour === 'never loads') return;
        port.onmessage?.({ data: structuredClone(answerDocumentRequest(request)) });
      });
    },
  };
  queueMicrotask(() => {
    if (behaviour === 'works' || behaviour === 'dies on a request' || behaviour === 'cannot copy') {
      port.onmessage?.({ data: WORKER_READY });
    }
  });
  return port;
}

const node = (id: string, extra: Partial<FlowNode> = {}): FlowNode => ({
  id,
  position: { x: 1.5, y: -0 },
  data: { label: `节点 ${id}` },
  ...extra,
});
const edge: FlowEdge = { id: 'e', source: 'a', target: 'b' };

/** Outcome of a call: its value, or the class, message and problem of its error. */
async function outcome(run: () => Promise<unknown>): Promise<unknown> {
  try {
    return { value: await run() };
  } catch (error) {
    const e = error as Error & { problem?: unknown };
    return { error: e.constructor.name, message: e.message, problem: e.problem };
  }
}

const calls: [string, (s: DocumentTextService) => Promise<unknown>][] = [
  ['reads a document', (s) => s.read(JSON.stringify({ nodes: [node('a'), node('b')], edges: [edge] }))],
  ['refuses text that is not JSON, with the parser reason', (s) => s.read('{"nodes": [')],
  ['refuses a repeated node id', (s) => s.read(JSON.stringify({ nodes: [node('a'), node('a')], edges: [] }))],
  ['refuses a connection to no node', (s) => s.read(JSON.stringify({ nodes: [node('a')], edges: [edge] }))],
  ['writes a document', (s) => s.write([node('a'), node('b', { measured: { width: 150, height: 40 } })], [edge])],
  ['refuses to write a number JSON cannot hold', (s) => s.write([node('a', { position: { x: NaN, y: 0 } })], [])],
];

describe('document text in a worker', () => {
  it.each(calls)('%s exactly as the reader and writer do here', async (_name, call) => {
    const here = await outcome(() => call(localDocumentText));
    const there = await outcome(() => call(createDocumentTextService(() => fakeWorker('works'))));
    expect(there).toEqual(here);
  });

  it('gives the errors their classes, so a refused document names its problem', async () => {
    const service = createDocumentTextService(() => fakeWorker('works'));
    await expect(service.read('null')).rejects.toBeInstanceOf(DocumentReadError);
    await expect(service.write([node('a', { data: { f: () => 1 } as never })], [])).rejects.toBeInstanceOf(
      DocumentWriteError,
    );
  });

  it.each<Behaviour>(['fails to load', 'never loads', 'dies on a request', 'cannot copy'])(
    'runs every request here, with the same results, when the worker %s',
    async (behaviour) => {
      const timers: (() => void)[] = [];
      let started = 0;
      let worker: ReturnType<typeof fakeWorker> | undefined;
      const service = createDocumentTextService(
        () => {
          started++;
          return (worker = fakeWorker(behaviour));
        },
        (fn, ms) => {
          expect(ms).toBe(WORKER_START_LIMIT_MS);
          timers.push(fn);
        },
      );
      const pending = calls.map(([, call]) => outcome(() => call(service)));
      await new Promise((r) => setTimeout(r, 0));
      for (const fire of timers) fire();
      const here = await Promise.all(calls.map(([, call]) => outcome(() => call(localDocumentText))));
      expect(await Promise.all(pending)).toEqual(here);
      // Later requests too; a worker given up is stopped and not started again.
      expect(await outcome(() => calls[0]![1](service))).toEqual(here[0]);
      expect(started).toBe(1);
      if (behaviour !== 'cannot copy') expect(worker!.terminated).toBe(true);
    },
  );

  it('runs here when no worker can be started at all', async () => {
    const service = createDocumentTextService(() => {
      throw new ReferenceError('Worker is not defined');
    });
    expect(await service.write([node('a')], [])).toContain('"id": "a"');
  });
});
