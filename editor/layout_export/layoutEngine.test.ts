import { describe, expect, it } from 'vitest';
import { createWorkerEngine, engineErrorText, type WorkerPort } from './layoutEngine';

type Msg = { id: number; cmd: string; graph?: { id: string } };

/** A worker double: `behaviour` decides the answer to each message, or fails to load. */
class FakeWorker implements WorkerPort {
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: ((event: { message?: string }) => void) | null = null;
  received: Msg[] = [];
  terminated = false;
  constructor(private behaviour: 'broken' | 'ok' | 'throws' | 'crashes') {}
  postMessage(message: unknown) {
    const msg = message as Msg;
    this.received.push(msg);
    queueMicrotask(() => {
      if (this.behaviour === 'broken') return this.onerror?.({});
      if (msg.cmd === 'register') return this.onmessage?.({ data: { id: msg.id } });
      if (this.behaviour === 'throws')
        return this.onmessage?.({ data: { id: msg.id, error: { message: 'Referenced shape does not exist: 9' } } });
      if (this.behaviour === 'crashes') return this.onerror?.({ message: 'DataCloneError' });
      this.onmessage?.({ data: { id: msg.id, data: { ...msg.graph, answered: true } } });
    });
  }
  terminate() {
    this.terminated = true;
  }
}

describe('layout engine client', () => {
  it('registers once, then answers requests with the engine graph', async () => {
    const worker = new FakeWorker('ok');
    const engine = createWorkerEngine([() => worker]);
    engine.start();
    const [a, b] = await Promise.all([engine.layout({ id: 'a' }), engine.layout({ id: 'b' })]);
    expect(a).toEqual({ id: 'a', answered: true });
    expect(b).toEqual({ id: 'b', answered: true });
    expect(worker.received.map((m) => m.cmd)).toEqual(['register', 'layout', 'layout']);
  });

  it('passes the engine error text on as the rejection', async () => {
    const engine = createWorkerEngine([() => new FakeWorker('throws')]);
    await expect(engine.layout({ id: 'root' })).rejects.toThrow('Referenced shape does not exist: 9');
  });

  it('charges a worker error after start-up to the oldest open request only', async () => {
    const engine = createWorkerEngine([() => new FakeWorker('crashes')]);
    engine.start();
    await new Promise((r) => setTimeout(r, 0));
    await expect(engine.layout({ id: 'root' })).rejects.toThrow('DataCloneError');
  });

  it('falls back to the next way of starting a worker when the first one cannot load, sending each request once', async () => {
    const broken = new FakeWorker('broken');
    const good = new FakeWorker('ok');
    const engine = createWorkerEngine([() => broken, async () => good]);
    const answers = await Promise.all([engine.layout({ id: 'a' }), engine.layout({ id: 'b' })]);
    expect(answers).toEqual([
      { id: 'a', answered: true },
      { id: 'b', answered: true },
    ]);
    expect(broken.terminated).toBe(true);
    expect(good.received.map((m) => [m.cmd, m.graph?.id])).toEqual([
      ['register', undefined],
      ['layout', 'a'],
      ['layout', 'b'],
    ]);
  });

  it('fails requests clearly when no worker can be started', async () => {
    const engine = createWorkerEngine([
      () => {
        throw new Error('no workers here');
      },
      () => new FakeWorker('broken'),
    ]);
    await expect(engine.layout({ id: 'a' })).rejects.toThrow('Layout engine could not be started');
    await expect(engine.layout({ id: 'b' })).rejects.toThrow('Layout engine could not be started');
  });

  it.each([
    ['Referenced shape does not exist: x', 'Referenced shape does not exist: x'],
    [{ message: 'boom' }, 'boom'],
    [new Error('err'), 'err'],
    [42, '42'],
  ])('turns %j into the text %s', (error, text) => {
    expect(engineErrorText(error)).toBe(text);
  });
});
