// Layout and image export as the toolbar calls them.
import elkWorkerUrl from 'elkjs/lib/elk-worker.min.js?url';
import type { EditorStore } from '../shell/store';
import { saveBinaryFile, saveImageDialog, saveTextFile } from '../shell/hostCommands';
import { autoLayout } from './autoLayout';
import { exportPngWith, exportSvgWith, type ExportDeps } from './imageExport';
import { createWorkerEngine, type LayoutEngine, type WorkerPort } from './layoutEngine';
import { pageTextEnv, prepareExportView, rasterisePng, type PageLayer } from './pageView';
import { renderDiagramSvgInPieces } from './svgRender';
import { validSize } from '../canvas/drawnRecords';
import { measuredBounds } from '../canvas/viewport';

const PNG_RATIO = 3;

/** Resolves in a task of its own, after the page has handled what came in meanwhile (no timer clamping). */
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

function portOf(worker: Worker): WorkerPort {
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

let engine: LayoutEngine | null = null;

/** The one engine of the editor: a worker from the page's own files, or from a copy of them in memory. */
function layoutEngine(): LayoutEngine {
  engine ??= createWorkerEngine([
    () => portOf(new Worker(elkWorkerUrl)),
    async () => {
      const source = await (await fetch(elkWorkerUrl)).text();
      return portOf(new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' }))));
    },
  ]);
  return engine;
}

/** Starts the layout engine's worker ahead of the first layout. */
export function prepareLayoutEngine(): void {
  if (typeof Worker !== 'undefined') layoutEngine().start();
}

const logError = (prefix: string, error: unknown) => console.error(prefix, error);

export function runLayout(store: EditorStore): Promise<void> {
  return autoLayout({
    lists: () => store.getSnapshot(),
    replaceLists: (nodes, edges) => store.replaceLists(nodes, edges),
    engine: layoutEngine(),
    fitView: (options) => void store.getSnapshot().viewHandle?.fitView(options),
    later: (fn, ms) => void setTimeout(fn, ms),
    logError,
    tellFailure: () => store.showStatus(store.uiText('layoutFail')),
  });
}

function exportDeps(store: EditorStore): ExportDeps<PageLayer> {
  const draw = (layer: PageLayer, scale: number) => {
    const s = store.getSnapshot();
    return renderDiagramSvgInPieces(
      {
        nodes: s.nodes,
        edges: s.edges,
        viewport: layer.viewport,
        width: layer.width,
        height: layer.height,
        handleStyle: s.settings.handleStyle,
        text: pageTextEnv(),
        scale,
      },
      nextTask,
    );
  };
  return {
    prepareView: () =>
      prepareExportView(store.getSnapshot().viewHandle, () =>
        // The nodes the picture draws: measured and not hidden.
        measuredBounds(store.getSnapshot().nodes.filter((n) => validSize(n.measured) && n.hidden !== true)),
      ),
    renderSvg: (layer) => draw(layer, 1),
    renderPng: async (layer, creditLine) =>
      rasterisePng(
        await draw(layer, PNG_RATIO),
        layer.width * PNG_RATIO,
        layer.height * PNG_RATIO,
        creditLine,
        layer.area && layer.area.width * PNG_RATIO,
      ),
    showWatermark: () => store.getSnapshot().showWatermark,
    now: () => new Date(),
    saveImageDialog,
    saveTextFile,
    saveBinaryFile,
    alert: (text) => window.alert(text),
    logError,
  };
}

export function exportSvg(store: EditorStore): Promise<void> {
  return exportSvgWith(exportDeps(store));
}

export function exportPng(store: EditorStore): Promise<void> {
  return exportPngWith(exportDeps(store));
}
