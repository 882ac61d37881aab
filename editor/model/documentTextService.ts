// Reading and writing document text away from the page's thread. The worker runs the same reader and
// writer as the page; its answers come back as plain values and its failures as the same errors. When no
// worker can run (or it stops), the reader and writer run here instead, so the results never differ.
import {
  documentText,
  plainDocumentText,
  DocumentReadError,
  DocumentWriteError,
  readDocument,
  type DocumentProblem,
  type ReadDocument,
} from './documentText';
import type { EdgeList, NodeList } from './records';

export interface DocumentTextService {
  /** As `readDocument`: the lists, or a DocumentReadError. */
  read(text: string): Promise<ReadDocument>;
  /** As `documentText`: the text, or a DocumentWriteError. */
  write(nodes: NodeList, edges: EdgeList): Promise<string>;
  /** Starts the worker ahead of its first request, so that request does not wait for it to load. */
  warm?(): void;
}

/** Reader and writer on the calling thread. */
export const localDocumentText: DocumentTextService = {
  read: (text) => new Promise((resolve) => resolve(readDocument(text))),
  write: (nodes, edges) => new Promise((resolve) => resolve(documentText(nodes, edges))),
};

export type DocumentTextRequest =
  { id: number; op: 'read'; text: string } | { id: number; op: 'write'; nodes: NodeList; edges: EdgeList };

type Failure =
  | { kind: 'read'; problem: DocumentProblem; detail?: string }
  | { kind: 'write'; message: string }
  | { kind: 'other'; name: string; message: string };

export type DocumentTextReply = { id: number; value: ReadDocument | string } | { id: number; failure: Failure };

/** What the worker posts once it has loaded. */
export const WORKER_READY = 'ready';

/** A worker that has not loaded after this long is taken for one that never will. */
export const WORKER_START_LIMIT_MS = 10_000;

/** The worker's side: one request, one reply. */
export function answerDocumentRequest(request: DocumentTextRequest): DocumentTextReply {
  try {
    const value = request.op === 'read' ? readDocument(request.text) : documentText(request.nodes, request.edges);
    return { id: request.id, value };
  } catch (error) {
    return { id: request.id, failure: failureOf(error) };
  }
}

function failureOf(error: unknown): Failure {
  if (error instanceof DocumentReadError) {
    return error.detail === undefined
      ? { kind: 'read', problem: error.problem }
      : { kind: 'read', problem: error.problem, detail: error.detail };
  }
  if (error instanceof DocumentWriteError) return { kind: 'write', message: error.message };
  if (error instanceof Error) return { kind: 'other', name: error.name, message: error.message };
  return { kind: 'other', name: 'Error', message: String(error) };
}

function errorOf(failure: Failure): Error {
  switch (failure.kind) {
    case 'read':
      return new DocumentReadError(failure.problem, failure.detail);
    case 'write':
      return new DocumentWriteError(failure.message);
    case 'other': {
      const error = new Error(failure.message);
      error.name = failure.name;
      return error;
    }
  }
}

/** The part of a Worker the service uses (a real Worker, or a test double). */
export interface TextWorkerPort {
  postMessage(message: unknown): void;
  terminate(): void;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: { message?: string }) => void) | null;
}

interface Pending {
  request: DocumentTextRequest;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

/**
 * The service over one worker, started at the first request. A worker that cannot be started, that has
 * not loaded after WORKER_START_LIMIT_MS, or that fails, is given up for good: what it still owed and every
 * later request run on this thread. A request the worker cannot be sent (values that cannot be copied)
 * runs here too, and fails as it would there.
 */
export function createDocumentTextService(
  startWorker: () => TextWorkerPort,
  later: (fn: () => void, ms: number) => void = (fn, ms) => void setTimeout(fn, ms),
): DocumentTextService {
  let worker: TextWorkerPort | null = null;
  let loaded = false;
  let givenUp = false;
  let nextId = 0;
  const pending = new Map<number, Pending>();

  const runHere = (p: Pending) => {
    const request = p.request;
    try {
      p.resolve(request.op === 'read' ? readDocument(request.text) : documentText(request.nodes, request.edges));
    } catch (error) {
      p.reject(error);
    }
  };

  const giveUp = () => {
    givenUp = true;
    worker?.terminate();
    worker = null;
    const owed = [...pending.values()];
    pending.clear();
    for (const p of owed) runHere(p);
  };

  const onMessage = (event: { data: unknown }) => {
    loaded = true;
    const reply = event.data as DocumentTextReply | null;
    if (!reply || typeof reply.id !== 'number') return;
    const p = pending.get(reply.id);
    if (!p) return;
    pending.delete(reply.id);
    if ('failure' in reply) p.reject(errorOf(reply.failure));
    else p.resolve(reply.value);
  };

  const ready = (): TextWorkerPort | null => {
    if (worker || givenUp) return worker;
    try {
      const started = startWorker();
      started.onmessage = (event) => {
        if (started === worker) onMessage(event);
      };
      started.onerror = () => {
        if (started === worker) giveUp();
      };
      worker = started;
      later(() => {
        if (started === worker && !loaded) giveUp();
      }, WORKER_START_LIMIT_MS);
    } catch {
      givenUp = true;
    }
    return worker;
  };

  const send = <T>(request: DocumentTextRequest): Promise<T> =>
    new Promise<unknown>((resolve, reject) => {
      const p: Pending = { request, resolve, reject };
      const port = ready();
      if (!port) return runHere(p);
      pending.set(request.id, p);
      try {
        port.postMessage(request);
      } catch {
        pending.delete(request.id);
        runHere(p);
      }
    }) as Promise<T>;

  return {
    read: (text) => send<ReadDocument>({ id: nextId++, op: 'read', text }),
    // Plain lists are written here (the kept texts of unchanged records, JSON.stringify for the rest), in less
    // time than copying them to the worker would take; the rest goes to the worker's writer.
    write: (nodes, edges) => {
      const text = plainDocumentText(nodes, edges);
      return text !== null ? Promise.resolve(text) : send<string>({ id: nextId++, op: 'write', nodes, edges });
    },
    warm: () => void ready(),
  };
}
