// Automatic layout and image export, wired to the editor state: the shell hands each module the ports
// it declares. One set per editor; its layout engine is made on first use (or by warmUp). The layout and
// export code is a part of the page of its own, loaded at the first use (or by warmUp), so the first
// drawing does not wait for it.
import { validSize } from '../canvas/drawnRecords';
import { measuredBounds } from '../canvas/viewport';
import type { ExportDeps, LayoutEngine, PageLayer } from '../layout_export';
import { saveBinaryFile, saveImageDialog, saveTextFile } from './hostCommands';
import type { EditorStore } from './store';

const PNG_RATIO = 3;

const logError = (prefix: string, error: unknown) => console.error(prefix, error);

type DrawingCode = typeof import('../layout_export');

const loadDrawingCode = (): Promise<DrawingCode> => import('../layout_export');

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

export interface DrawingServices {
  layout(): Promise<void>;
  exportSvg(): Promise<void>;
  exportPng(): Promise<void>;
  /** Starts the layout engine ahead of the first layout, where the page can run workers. */
  warmUp(): void;
}

export function createDrawingServices(store: EditorStore, makeEngine?: () => LayoutEngine): DrawingServices {
  let engine: LayoutEngine | null = null;
  const layoutEngine = (code: DrawingCode) => (engine ??= (makeEngine ?? code.createPageLayoutEngine)());
  const tellLayoutFailure = () => store.showStatus(store.uiText('layoutFail'));

  const exportDeps = (code: DrawingCode): ExportDeps<PageLayer> => {
    const draw = (layer: PageLayer, scale: number) => {
      const s = store.getSnapshot();
      return code.renderDiagramSvgInPieces(
        {
          nodes: s.nodes,
          edges: s.edges,
          viewport: layer.viewport,
          width: layer.width,
          height: layer.height,
          handleStyle: s.settings.handleStyle,
          text: code.pageTextEnv(),
          scale,
        },
        nextTask,
      );
    };
    return {
      prepareView: () =>
        code.prepareExportView(store.viewHandle(), () =>
          // The nodes the picture draws: measured and not hidden.
          measuredBounds(store.getSnapshot().nodes.filter((n) => validSize(n.measured) && n.hidden !== true)),
        ),
      renderSvg: (layer) => draw(layer, 1),
      renderPng: async (layer, creditLine) =>
        code.rasterisePng(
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
  };

  // Code that cannot be loaded fails as the command itself would.
  const exportLoadFailed = (title: string, error: unknown) => {
    logError(title, error);
    window.alert(`${title} ${error instanceof Error ? error.message : String(error)}`);
  };

  return {
    layout: () =>
      loadDrawingCode().then(
        (code) =>
          code.autoLayout({
            lists: () => store.getSnapshot(),
            replaceLists: (nodes, edges) => store.replaceLists(nodes, edges),
            engine: layoutEngine(code),
            fitView: (options) => void store.viewHandle()?.fitView(options),
            later: (fn, ms) => void setTimeout(fn, ms),
            logError,
            tellFailure: tellLayoutFailure,
          }),
        (error: unknown) => {
          logError('Layout failed:', error);
          tellLayoutFailure();
        },
      ),
    exportSvg: () =>
      loadDrawingCode().then(
        (code) => code.exportSvgWith(exportDeps(code)),
        (error: unknown) => exportLoadFailed('Export SVG failed:', error),
      ),
    exportPng: () =>
      loadDrawingCode().then(
        (code) => code.exportPngWith(exportDeps(code)),
        (error: unknown) => exportLoadFailed('Export PNG failed:', error),
      ),
    warmUp: () => {
      void loadDrawingCode().then(
        (code) => {
          if (typeof Worker !== 'undefined') layoutEngine(code).start();
        },
        () => undefined,
      );
    },
  };
}
