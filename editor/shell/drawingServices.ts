// Automatic layout and image export, wired to the editor state: the shell hands each module the ports
// it declares. One set per editor. Their code loads apart from the page, on first use or by warmUp, so
// the first drawing does not wait for it; the layout engine is made then too.
import { validSize } from '../canvas/drawnRecords';
import { measuredBounds } from '../canvas/viewport';
import type { ExportDeps, LayoutEngine, PageLayer } from '../layout_export';
import { saveBinaryFile, saveImageDialog, saveTextFile } from './hostCommands';
import type { EditorStore } from './store';

const PNG_RATIO = 3;

const logError = (prefix: string, error: unknown) => console.error(prefix, error);

type LayoutExportModule = typeof import('../layout_export');

export interface DrawingServices {
  layout(): Promise<void>;
  exportSvg(): Promise<void>;
  exportPng(): Promise<void>;
  /** The SVG picture as the export draws it (null after a failure, which is told as the export tells it). */
  svgPicture(): Promise<string | null>;
  /** Loads the code and starts the layout engine ahead of the first layout, where the page can run workers. */
  warmUp(): Promise<void>;
}

/** Small layouts run after start-up to warm the engine (about 1.5 s of the worker's time in WebKit). */
const WARM_UP_LAYOUTS = 5;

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

export function createDrawingServices(
  store: EditorStore,
  makeEngine?: () => LayoutEngine,
  load: () => Promise<LayoutExportModule> = () => import('../layout_export'),
): DrawingServices {
  let loaded: Promise<LayoutExportModule> | null = null;
  const code = () =>
    (loaded ??= load().catch((error: unknown) => {
      // A later use tries again (the page's files may have been busy).
      loaded = null;
      throw error;
    }));
  let engine: LayoutEngine | null = null;
  const layoutEngine = (m: LayoutExportModule) => (engine ??= (makeEngine ?? m.createPageLayoutEngine)());
  let hideOverlays: ReturnType<LayoutExportModule['overlayHider']> | null = null;

  const exportDeps = (m: LayoutExportModule): ExportDeps<PageLayer> => {
    const draw = (layer: PageLayer, scale: number) => {
      const s = store.getSnapshot();
      return m.renderDiagramSvgInPieces(
        {
          nodes: s.nodes,
          edges: s.edges,
          viewport: layer.viewport,
          width: layer.width,
          height: layer.height,
          handleStyle: s.settings.handleStyle,
          text: m.pageTextEnv(),
          scale,
        },
        nextTask,
      );
    };
    return {
      prepareView: () =>
        m.prepareExportView(store.viewHandle(), (hideOverlays ??= m.overlayHider()), () =>
          // The nodes the picture draws: measured and not hidden.
          measuredBounds(store.getSnapshot().nodes.filter((n) => validSize(n.measured) && n.hidden !== true)),
        ),
      renderSvg: (layer) => draw(layer, 1),
      renderPng: async (layer, creditLine) => {
        // Before the picture is drawn: a bitmap the page cannot make fails at once.
        m.checkPngSize(layer.width * PNG_RATIO, layer.height * PNG_RATIO);
        return m.rasterisePng(
          await draw(layer, PNG_RATIO),
          layer.width * PNG_RATIO,
          layer.height * PNG_RATIO,
          creditLine,
          layer.area && layer.area.width * PNG_RATIO,
          nextTask,
        );
      },
      showWatermark: () => store.getSnapshot().showWatermark,
      now: () => new Date(),
      saveImageDialog,
      saveTextFile,
      saveBinaryFile,
      alert: (text) => window.alert(text),
      logError,
    };
  };

  /** Code that cannot be loaded fails as the command itself would. */
  const exportFailed = (title: string) => (error: unknown) => {
    console.error(title, error);
    window.alert(`${title} ${error instanceof Error ? error.message : String(error)}`);
  };

  return {
    layout: () =>
      code().then(
        (m) =>
          m.autoLayout({
            lists: () => store.getSnapshot(),
            replaceLists: (nodes, edges) => store.replaceLists(nodes, edges),
            engine: layoutEngine(m),
            fitView: (options) => void store.viewHandle()?.fitView(options),
            later: (fn, ms) => void setTimeout(fn, ms),
            logError,
            tellFailure: () => store.showStatus(store.uiText('layoutFail')),
          }),
        (error: unknown) => {
          logError('Layout failed:', error);
          store.showStatus(store.uiText('layoutFail'));
        },
      ),
    exportSvg: () => code().then((m) => m.exportSvgWith(exportDeps(m)), exportFailed('Export SVG failed:')),
    exportPng: () => code().then((m) => m.exportPngWith(exportDeps(m)), exportFailed('Export PNG failed:')),
    svgPicture: () =>
      code().then(async (m) => {
        // The export's own steps, with the file dialog and the write replaced by keeping the text.
        let picture: string | null = null;
        await m.exportSvgWith({
          ...exportDeps(m),
          saveImageDialog: () => Promise.resolve('picture'),
          saveTextFile: (_path, content) => {
            picture = content;
            return Promise.resolve();
          },
        });
        return picture;
      }),
    warmUp: () =>
      code().then((m) => {
        if (typeof Worker === 'undefined') return;
        const engine = layoutEngine(m);
        engine.start();
        // A few small layouts, one after another, get the engine's code compiled (WebKit's compilers need
        // several runs before they optimise it), so the user's first layout costs about what a later one
        // does. A layout asked for meanwhile waits for one small run at most.
        void (async () => {
          for (let i = 0; i < WARM_UP_LAYOUTS; i++) await engine.layout(m.warmUpRequest());
        })().catch(() => undefined);
      }),
  };
}
