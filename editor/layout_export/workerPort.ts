// A page Worker seen through the small port the layout engine and the document text service use, so
// their logic runs against test doubles too. A worker's error is reported once, not as the page's own.
import type { WorkerPort } from './layoutEngine';

export function portOf(worker: Worker): WorkerPort {
  const port: WorkerPort = {
    postMessage: (message) => worker.postMessage(message),
    terminate: () => worker.terminate(),
    onmessage: null,
    onerror: null,
  };
  worker.onmessage = (event) => port.onmessage?.({ data: event.data });
  worker.onerror = (event) => {
    event.preventDefault();
    port.onerror?.({ message: event.message });
  };
  return port;
}
