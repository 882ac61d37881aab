// Automatic layout and image export, wired to the editor state: the shell hands each module the ports
// it declares. One set per editor. Their code loads apart from the page, on first use or by warmUp, so
// the first drawing does not wait for it; the layout engine is made then too.
import type { CanvasViewHandle } from '../drawing/port';
import type { ChartBox, ExportDeps, LayoutEngine, PageLayer, PictureFrame } from '../layout_export';
import type { EdgeList, FlowNode } from '../model/records';
import { copyImage, saveBinaryFile, saveImageDialog, saveTextFile } from './hostCommands';
import type { EditorStore, SlicePace } from './store';
import { imageCopiedText, scaledExportText } from './strings';

const logError = (prefix: string, error: unknown) => console.error(prefix, error);

type LayoutExportModule = typeof import('../layout_export');

export interface DrawingServices {
  layout(): Promise<void>;
  exportSvg(): Promise<void>;
  exportPng(): Promise<void>;
  /** Puts the selection, or the whole chart, on the system clipboard as PNG and SVG. */
  copyImage(): Promise<void>;
  /** The SVG picture as the export draws it (null after a failure, which is told as the export tells it). */
  svgPicture(): Promise<string | null>;
  /** Loads the code and starts the layout engine ahead of the first layout, where the page can run workers. */
  warmUp(): Promise<void>;
  /** Places nodes that are not in the document yet; rejects when the engine fails. */
  arrange(nodes: readonly FlowNode[], edges: EdgeList): Promise<FlowNode[]>;
}

/** Small layouts run after start-up to warm the engine (about 1.5 s of the worker's time in WebKit). */
const WARM_UP_LAYOUTS = 5;

/** Runs `fn` before the next frame is drawn. */
const nextFrame = (fn: () => void) => void requestAnimationFrame(() => fn());
/** A layout's positions arrive in as many slices a frame as keep the frame, redraw included, short. */
const LAYOUT_PACE: SlicePace = {
  now: () => performance.now(),
  afterWork: (fn) => void setTimeout(fn, 0),
  budgetMs: 25,
};

/** Screen pixels round the canvas that count as in view: the canvas library draws what touches its edge. */
const VIEW_MARGIN = 50;

/** The part of the chart the canvas shows as its view is now, a margin round it included; null with no canvas. */
export function visibleChartArea(view: CanvasViewHandle | null): ChartBox | null {
  const element = view?.getElement?.();
  if (!view || !element) return null;
  const { x, y, zoom } = view.getViewport();
  return {
    x: (-x - VIEW_MARGIN) / zoom,
    y: (-y - VIEW_MARGIN) / zoom,
    width: (element.clientWidth + 2 * VIEW_MARGIN) / zoom,
    height: (element.clientHeight + 2 * VIEW_MARGIN) / zoom,
  };
}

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

/** Resolves once no drag of nodes is under way. */
function noDragOpen(store: Pick<EditorStore, 'dragOpen' | 'subscribe'>): Promise<void> {
  return new Promise((resolve) => {
    if (!store.dragOpen()) return resolve();
    const stop = store.subscribe(() => {
      if (store.dragOpen()) return;
      stop();
      resolve();
    });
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
  // Once the user has asked for a layout the engine is warm enough: a warm-up run sent after it would only
  // take the processor from the answer's slices.
  let asked = false;
  const engineForUser = (m: LayoutExportModule) => {
    asked = true;
    return layoutEngine(m);
  };
  let hideOverlays: ReturnType<LayoutExportModule['overlayHider']> | null = null;

  /** The chart drawn from the lists as they are now, and its frame: cropped, or the canvas area when empty. */
  const drawChart = async (m: LayoutExportModule, layer: PageLayer, creditLine: boolean) => {
    const s = store.getSnapshot();
    const drawing = await m.drawDiagramInPieces(
      { nodes: s.nodes, edges: s.edges, handleStyle: s.settings.handleStyle, text: m.pageTextEnv() },
      nextTask,
    );
    const frame: PictureFrame = m.chartFrame(drawing.bounds, creditLine) ?? layer;
    return { layers: drawing.layers, frame, background: !s.settings.transparentBackground };
  };

  const exportDeps = (m: LayoutExportModule): ExportDeps<PageLayer> => {
    return {
      prepareView: () => m.prepareExportView(store.viewHandle(), (hideOverlays ??= m.overlayHider())),
      renderSvg: async (layer, creditLine) => {
        const chart = await drawChart(m, layer, creditLine);
        return m.pictureSvg(chart.layers, chart.frame, 1, chart.background);
      },
      renderPng: async (layer, creditLine) => {
        const chart = await drawChart(m, layer, creditLine);
        const wanted = store.getSnapshot().settings.pngScale;
        // Before the picture is drawn: a bitmap the page cannot make at any useful scale fails at once.
        const scale = m.pngScaleFor(chart.frame.width, chart.frame.height, wanted);
        const data = await m.rasterisePng(
          m.pictureSvg(chart.layers, chart.frame, scale, chart.background),
          chart.frame.width * scale,
          chart.frame.height * scale,
          { creditScale: creditLine ? scale : undefined, background: chart.background, between: nextTask },
        );
        return scale < wanted ? { data, scaled: { used: scale, wanted } } : { data };
      },
      documentPath: () => store.getSnapshot().currentPath,
      tellScaled: (used, wanted) =>
        store.showStatus(scaledExportText(store.getSnapshot().settings.language, used, wanted)),
      showWatermark: () => store.getSnapshot().showWatermark,
      now: () => new Date(),
      saveImageDialog,
      saveTextFile,
      saveBinaryFile,
      alert: (text) => window.alert(text),
      logError,
    };
  };

  /** The picture of the selection (or the whole chart) as SVG text and PNG, then onto the clipboard. */
  const copyPicture = async (m: LayoutExportModule) => {
    const s = store.getSnapshot();
    const records = m.pictureRecords(s.nodes, s.edges);
    const credit = s.showWatermark;
    const drawing = await m.drawDiagramInPieces(
      { ...records, handleStyle: s.settings.handleStyle, text: m.pageTextEnv() },
      nextTask,
    );
    const frame = m.chartFrame(drawing.bounds, credit);
    // An empty chart has no picture.
    if (!frame) return;
    const background = !s.settings.transparentBackground;
    const svg = m.pictureSvg(drawing.layers, frame, 1, background);
    const wanted = s.settings.pngScale;
    const scale = m.pngScaleFor(frame.width, frame.height, wanted);
    const png = await m.rasterisePng(
      m.pictureSvg(drawing.layers, frame, scale, background),
      frame.width * scale,
      frame.height * scale,
      { creditScale: credit ? scale : undefined, background, between: nextTask },
    );
    await copyImage(png, credit ? m.addSvgCreditLine(svg) : svg);
    const language = store.getSnapshot().settings.language;
    store.showStatus(scale < wanted ? scaledExportText(language, scale, wanted) : imageCopiedText(language));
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
            // The engine's answer is taken in a task of its own; the first slice and its redraw come with
            // the next frame.
            replaceListsInSlices: (slices) =>
              new Promise<void>((resolve) => nextFrame(resolve)).then(() =>
                store.replaceListsInSlices(slices, nextFrame, LAYOUT_PACE),
              ),
            engine: engineForUser(m),
            fitView: (options) => void store.viewHandle()?.fitView(options),
            visibleArea: () => visibleChartArea(store.viewHandle()),
            generation: () => store.documentGeneration(),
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
    arrange: (nodes, edges) => code().then((m) => m.arrangeLists(engineForUser(m), nodes, edges)),
    copyImage: () => code().then(copyPicture).catch(exportFailed('Copy as Image failed:')),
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
        // does. A layout asked for meanwhile waits for one small run at most, and ends the warm-up.
        // None starts while nodes are dragged: the runs and their compiling would take the processor from the
        // drag's frames.
        void (async () => {
          for (let i = 0; i < WARM_UP_LAYOUTS && !asked; i++) {
            await noDragOpen(store);
            if (asked) return;
            await engine.layout(m.warmUpRequest());
          }
        })().catch(() => undefined);
      }),
  };
}
