// The page's document text service: a module worker built from the page's own files.
import { createDocumentTextService, type DocumentTextService, type TextWorkerPort } from '../model/documentTextService';

export function workerDocumentText(): DocumentTextService {
  return createDocumentTextService((): TextWorkerPort => {
    const worker = new Worker(new URL('./documentText.worker.ts', import.meta.url), { type: 'module' });
    const port: TextWorkerPort = {
      postMessage: (message) => worker.postMessage(message),
      terminate: () => worker.terminate(),
      onmessage: null,
      onerror: null,
    };
    worker.onmessage = (event) => port.onmessage?.({ data: event.data });
    worker.onerror = (event) => {
      event.preventDefault();
      port.onerror?.(event);
    };
    return port;
  });
}
