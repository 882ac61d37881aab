// Automatic layout and image export, wired to the editor state: the shell hands each module the ports
// it declares. One set per editor; its layout engine is made on first use (or by warmUp).
import { validSize } from '../canvas/drawnRecords';
import { measuredBounds } from '../canvas/viewport';
import {
  autoLayout,
  createPageLayoutEngine,
  exportPngWith,
  exportSvgWith,
  overlayHider,
  pageTextEnv,
  prepareExportView,
  rasterisePng,
  renderDiagramSvg,
  type ExportDeps,
  type LayoutEngine,
  type PageLayer,
} from '../layout_export';
import { saveBinaryFile, saveImageDialog, saveTextFile } from './hostCommands';
import type { EditorStore } from './store';

const PNG_RATIO = 3;

const logError = (prefix: string, error: unknown) => console.error(prefix, error);

export interface DrawingServices {
  layout(): Promise<void>;
  exportSvg(): Promise<void>;
  exportPng(): Promise<void>;
  /** Starts the layout engine ahead of the first layout, where the page can run workers. */
  warmUp(): void;
}

export function createDrawingServices(
  store: EditorStore,
  makeEngine: () => LayoutEngine = createPageLayoutEngine,
): DrawingServices {
  let engine: LayoutEngine | null = null;
  const layoutEngine = () => (engine ??= makeEngine());
  const hideOverlays = overlayHider();

  const draw = (layer: PageLayer, scale: number) => {
    const s = store.getSnapshot();
    return renderDiagramSvg({
      nodes: s.nodes,
      edges: s.edges,
      viewport: layer.viewport,
      width: layer.width,
      height: layer.height,
      handleStyle: s.settings.handleStyle,
      text: pageTextEnv(),
      scale,
    });
  };

  const exportDeps: ExportDeps<PageLayer> = {
    prepareView: () =>
      prepareExportView(store.viewHandle(), hideOverlays, () =>
        // The nodes the picture draws: measured and not hidden.
        measuredBounds(store.getSnapshot().nodes.filter((n) => validSize(n.measured) && n.hidden !== true)),
      ),
    renderSvg: (layer) => draw(layer, 1),
    renderPng: (layer, creditLine) =>
      rasterisePng(
        draw(layer, PNG_RATIO),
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

  return {
    layout: () =>
      autoLayout({
        lists: () => store.getSnapshot(),
        replaceLists: (nodes, edges) => store.replaceLists(nodes, edges),
        engine: layoutEngine(),
        fitView: (options) => void store.viewHandle()?.fitView(options),
        later: (fn, ms) => void setTimeout(fn, ms),
        logError,
      }),
    exportSvg: () => exportSvgWith(exportDeps),
    exportPng: () => exportPngWith(exportDeps),
    warmUp: () => {
      if (typeof Worker !== 'undefined') layoutEngine().start();
    },
  };
}
