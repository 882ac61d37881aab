// The page's document text service: a module worker built from the page's own files.
import { portOf } from '../layout_export/workerPort';
import { createDocumentTextService, type DocumentTextService } from '../model/documentTextService';

export function workerDocumentText(): DocumentTextService {
  return createDocumentTextService(() =>
    portOf(new Worker(new URL('./documentText.worker.ts', import.meta.url), { type: 'module' })),
  );
}
