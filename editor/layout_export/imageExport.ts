// The SVG and PNG exports: prepare the view, draw, add the credit line, ask for a path, write, and
// always bring the hidden overlays back last.
import { addSvgCreditLine } from './creditLine';
import { exportFileName, imageFilter, type ImageFormat } from './exportNames';

/** What the export draws from: the canvas area's size and view at the moment of the export. */
export interface ExportLayer {
  width: number;
  height: number;
}

/** A PNG and the scale it was drawn at, when that is less than the scale asked for. */
export interface RenderedPng {
  data: string;
  scaled?: { used: number; wanted: number };
}

export interface PreparedView<L extends ExportLayer = ExportLayer> {
  layer: L | null;
  restore(): void;
}

export interface ExportDeps<L extends ExportLayer = ExportLayer> {
  /** Fits the view, hides the overlays and finds the diagram layer; fails before hiding anything. */
  prepareView(): Promise<PreparedView<L>>;
  /** The picture cropped to the chart, with room below it for the credit line when `creditLine`. */
  renderSvg(layer: L, creditLine: boolean): string | Promise<string>;
  /** The same at the PNG's scale, the credit line drawn on it when asked, as Base64 PNG. */
  renderPng(layer: L, creditLine: boolean): Promise<string | RenderedPng>;
  showWatermark(): boolean;
  now(): Date;
  /** The document's path, whose name the proposed file name takes; null when untitled. */
  documentPath?(): string | null;
  /** Told after a PNG drawn at less than its scale was written. */
  tellScaled?(used: number, wanted: number): void;
  saveImageDialog(defaultName: string, filterName: string, extensions: string[]): Promise<string | null>;
  saveTextFile(path: string, content: string): Promise<void>;
  saveBinaryFile(path: string, base64Data: string): Promise<void>;
  alert(text: string): void;
  logError(prefix: string, error: unknown): void;
}

export const VIEWPORT_NOT_FOUND = 'Viewport not found';

/** The text of an error: host commands fail with their error string, everything else with an Error. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

async function runExport<L extends ExportLayer>(
  format: ImageFormat,
  deps: ExportDeps<L>,
  produce: (layer: L) => Promise<RenderedPng>,
  write: (path: string, content: string) => Promise<void>,
): Promise<void> {
  const title = format === 'svg' ? 'Export SVG failed:' : 'Export PNG failed:';
  let restore: (() => void) | null = null;
  try {
    const prepared = await deps.prepareView();
    restore = prepared.restore;
    if (!prepared.layer) {
      deps.alert(VIEWPORT_NOT_FOUND);
      return;
    }
    const content = await produce(prepared.layer);
    const { filterName, extensions } = imageFilter(format);
    const name = exportFileName(deps.now(), format, deps.documentPath?.() ?? null);
    const path = await deps.saveImageDialog(name, filterName, extensions);
    if (!path) return;
    await write(path, content.data);
    if (content.scaled) deps.tellScaled?.(content.scaled.used, content.scaled.wanted);
  } catch (error) {
    deps.logError(title, error);
    deps.alert(`${title} ${errorText(error)}`);
  } finally {
    restore?.();
  }
}

export function exportSvgWith<L extends ExportLayer>(deps: ExportDeps<L>): Promise<void> {
  return runExport(
    'svg',
    deps,
    async (layer) => {
      const credit = deps.showWatermark();
      const svg = await deps.renderSvg(layer, credit);
      return { data: credit ? addSvgCreditLine(svg) : svg };
    },
    (path, content) => deps.saveTextFile(path, content),
  );
}

export function exportPngWith<L extends ExportLayer>(deps: ExportDeps<L>): Promise<void> {
  return runExport(
    'png',
    deps,
    async (layer) => {
      const png = await deps.renderPng(layer, deps.showWatermark());
      return typeof png === 'string' ? { data: png } : png;
    },
    (path, content) => deps.saveBinaryFile(path, content),
  );
}
