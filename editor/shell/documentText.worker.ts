// The document reader and writer in a worker of their own, so big documents do not hold up the page.
import { answerDocumentRequest, WORKER_READY, type DocumentTextRequest } from '../model/documentTextService';

self.onmessage = (event: MessageEvent<DocumentTextRequest>) => {
  self.postMessage(answerDocumentRequest(event.data));
};
self.postMessage(WORKER_READY);
