// What the shell wires: the page's layout engine, automatic layout, and image export over their ports.
// Nothing here starts a worker or keeps state when imported; the shell owns the one engine it makes.
import elkWorkerUrl from 'elkjs/lib/elk-worker.min.js?url';
import { createWorkerEngine, type LayoutEngine } from './layoutEngine';
import { portOf } from './workerPort';

export { arrangeLists, autoLayout, type AutoLayoutDeps, type ChartBox, type ListsSlice } from './autoLayout';
export { errorText, exportPngWith, exportSvgWith, type ExportDeps } from './imageExport';
export { addSvgCreditLine } from './creditLine';
export { pictureRecords } from './pictureRecords';
export type { LayoutEngine } from './layoutEngine';
export { warmUpRequest } from './layoutRequest';
export {
  checkPngSize,
  overlayHider,
  pageTextEnv,
  pngScaleFor,
  prepareExportView,
  rasterisePng,
  type PageLayer,
} from './pageView';
export {
  chartFrame,
  drawDiagramInPieces,
  pictureSvg,
  renderDiagramSvg,
  renderDiagramSvgInPieces,
  type PictureFrame,
} from './svgRender';

/** A layout engine in a worker from the page's own files, or from a copy of them in memory. */
export function createPageLayoutEngine(): LayoutEngine {
  return createWorkerEngine([
    () => portOf(new Worker(elkWorkerUrl)),
    async () => {
      const source = await (await fetch(elkWorkerUrl)).text();
      return portOf(new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' }))));
    },
  ]);
}
