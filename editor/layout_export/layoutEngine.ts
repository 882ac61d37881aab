// Client of the layered layout engine running in a worker. The engine answers requests in the order it
// received them, which lets a worker error be charged to the oldest open request.

export interface LayoutEngine {
  layout(graph: object): Promise<unknown>;
  /** Starts the worker ahead of the first request. */
  start(): void;
}

/** The part of a Worker the client uses (a real Worker, or a test double). */
export interface WorkerPort {
  postMessage(message: unknown): void;
  terminate(): void;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: { message?: string }) => void) | null;
}

export type WorkerFactory = () => WorkerPort | Promise<WorkerPort>;

interface Pending {
  message: Record<string, unknown> & { id: number };
  sentTo: WorkerPort | null;
  resolve(value: unknown): void;
  reject(error: Error): void;
}

/** Readable text of whatever the engine threw (a string, an Error, a cloned error record). */
export function engineErrorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object') {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string' && message !== '') return message;
  }
  return String(error);
}

/**
 * One engine for the editor's life. Each factory is tried in turn while the worker has not answered yet,
 * so a worker that cannot load from one kind of address gets another chance from the next factory.
 */
export function createWorkerEngine(factories: readonly WorkerFactory[]): LayoutEngine {
  let nextId = 0;
  let factoryIndex = -1;
  let port: WorkerPort | null = null;
  let starting: Promise<WorkerPort | null> | null = null;
  let answered = false;
  const pending: Pending[] = [];

  const failAll = (text: string) => {
    for (const p of pending.splice(0)) p.reject(new Error(text));
  };

  const register = (worker: WorkerPort) =>
    worker.postMessage({ id: nextId++, cmd: 'register', algorithms: ['layered'] });

  const onMessage = (event: { data: unknown }) => {
    answered = true;
    const data = event.data as { id?: unknown; data?: unknown; error?: unknown } | null;
    if (!data || typeof data.id !== 'number') return;
    const index = pending.findIndex((p) => p.message.id === data.id);
    if (index < 0) return; // the answer to the registration
    const [entry] = pending.splice(index, 1);
    if (data.error !== undefined && data.error !== null) entry!.reject(new Error(engineErrorText(data.error)));
    else entry!.resolve(data.data);
  };

  const onError = (event: { message?: string }) => {
    if (!answered) {
      // Never got going: drop this worker and try the next way of starting one.
      port?.terminate();
      port = null;
      starting = null;
      void ensureStarted().then(flush);
      return;
    }
    const head = pending.shift();
    head?.reject(new Error(event.message ? event.message : 'Layout engine error'));
  };

  const flush = (worker: WorkerPort | null) => {
    if (!worker) return;
    for (const p of pending) {
      if (p.sentTo === worker) continue;
      p.sentTo = worker;
      worker.postMessage(p.message);
    }
  };

  const ensureStarted = (): Promise<WorkerPort | null> => {
    if (port) return Promise.resolve(port);
    if (starting) return starting;
    starting = (async () => {
      while (++factoryIndex < factories.length) {
        try {
          const worker = await factories[factoryIndex]!();
          // Events of a worker that has been replaced are stale.
          worker.onmessage = (event) => {
            if (worker === port) onMessage(event);
          };
          worker.onerror = (event) => {
            if (worker === port) onError(event);
          };
          port = worker;
          register(worker);
          return worker;
        } catch {
          // try the next factory
        }
      }
      failAll('Layout engine could not be started');
      return null;
    })();
    return starting;
  };

  return {
    start() {
      void ensureStarted();
    },
    layout(graph) {
      return new Promise((resolve, reject) => {
        const message = { id: nextId++, cmd: 'layout', graph, layoutOptions: {}, options: {} };
        pending.push({ message, sentTo: null, resolve, reject });
        void ensureStarted().then((worker) => {
          if (worker) flush(worker);
          else failAll('Layout engine could not be started');
        });
      });
    },
  };
}
