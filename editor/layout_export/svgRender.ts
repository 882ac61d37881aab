// Draws the diagram as native SVG: node shapes, connections with their markers and label boxes, under a
// view transform, on white or on nothing. Handles and rings are the editor's, never the picture's. Each
// kind draws itself (see `kinds/`); this module places them in their layers and keeps their bounds.
import type { EdgeList, FlowNode, NodeList } from '../model/records';
import { isRecord } from '../model/records';
import { attachPoint, handleLook, type HandleRole } from '../drawing/handles';
import { BoundsBuilder, validSize } from '../drawing/bounds';
import { arrowSpread, spreadPoint } from '../drawing/spread';
import { routePoints } from '../model/routes';
import type { Box, Viewport } from '../drawing/viewport';
import { edgeKindOf, findHandle, nodeKindOf, type NodeKindModule } from '../kinds';
import type { EdgeEnd, NodeBox } from '../kinds/types';
import { formatNumber as num } from '../drawing/svgText';
import { attrs, SHADOW_ID } from '../drawing/svgText';
import type { TextEnv } from '../drawing/textLayout';

export { escapeXml } from '../drawing/svgText';

export interface RenderInput {
  nodes: NodeList;
  edges: EdgeList;
  viewport: Viewport;
  /** The canvas area in whole pixels. */
  width: number;
  height: number;
  handleStyle: unknown;
  text: TextEnv;
  /** Pixel size of the picture relative to the canvas area (3 for the PNG); the viewBox stays the area. */
  scale?: number;
  /** The page colour; none (a transparent picture) when false. */
  background?: boolean;
}

/** What a picture is drawn from: the records and how their text is measured. */
export type DrawInput = Pick<RenderInput, 'nodes' | 'edges' | 'handleStyle' | 'text'>;

/** The diagram's layers in canvas coordinates, and the box everything drawn covers (null when empty). */
export interface DiagramDrawing {
  layers: string;
  bounds: Box | null;
}

/** The picture's size and the view transform that puts the drawing in it. */
export interface PictureFrame {
  width: number;
  height: number;
  viewport: Viewport;
}

/** A node as drawn: its kind and its box in canvas coordinates. */
interface KindBox extends NodeBox {
  kind: NodeKindModule;
}

function isDrawn(node: FlowNode): boolean {
  // The canvas keeps a node invisible until it has been measured.
  return validSize(node.measured) && node.hidden !== true && isRecord(node.position);
}

function nodeBox(node: FlowNode, env: TextEnv): KindBox {
  const kind = nodeKindOf(node.type);
  const x = Number(node.position.x) || 0;
  const y = Number(node.position.y) || 0;
  return { node, kind, x, y, ...kind.exportSize(node, env) };
}

function edgeEnd(box: KindBox | undefined, role: HandleRole, name: unknown, size: number): EdgeEnd | null {
  if (!box) return null;
  const handle = findHandle(box.kind.type, role, typeof name === 'string' ? name : null);
  if (!handle) return null;
  const anchor = box.kind.anchor?.(handle.side, box.width, box.height);
  const p = attachPoint(handle.side, box.width, box.height, size, anchor);
  return { point: { x: box.x + p.x, y: box.y + p.y }, side: handle.side };
}

const SHADOW_FILTER =
  `<filter id="${SHADOW_ID}" x="-10%" y="-20%" width="120%" height="150%" color-interpolation-filters="sRGB">` +
  `<feGaussianBlur in="SourceAlpha" stdDeviation="2"/><feOffset dx="0" dy="1" result="blur"/>` +
  `<feFlood flood-color="#000" flood-opacity="0.08"/><feComposite in2="blur" operator="in"/>` +
  `<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter>`;

/** Records drawn between two pauses of `renderDiagramSvgInPieces`. */
export const RECORDS_PER_PIECE = 50;

/** The whole picture as SVG text, in the frame of `input` (the canvas area under its view). */
export function renderDiagramSvg(input: RenderInput): string {
  return pictureSvg(drainPieces(drawDiagram(input)).layers, input, input.scale ?? 1, input.background ?? true);
}

/**
 * The same text, drawn a piece at a time with `pause` awaited between pieces, so a big diagram does not
 * hold up the page. The lists are the ones given; they are never changed in place, so later edits do not
 * show up half-way.
 */
export async function renderDiagramSvgInPieces(input: RenderInput, pause: () => Promise<void>): Promise<string> {
  const drawing = await drawDiagramInPieces(input, pause);
  return pictureSvg(drawing.layers, input, input.scale ?? 1, input.background ?? true);
}

/** The diagram's layers and bounds, a piece at a time (see `renderDiagramSvgInPieces`). */
export async function drawDiagramInPieces(input: DrawInput, pause: () => Promise<void>): Promise<DiagramDrawing> {
  const pieces = drawDiagram(input);
  for (;;) {
    const step = pieces.next();
    if (step.done) return step.value;
    await pause();
  }
}

/** The diagram's layers and bounds at once. */
export function drawDiagramNow(input: DrawInput): DiagramDrawing {
  return drainPieces(drawDiagram(input));
}

function drainPieces<T>(pieces: Generator<void, T>): T {
  for (;;) {
    const step = pieces.next();
    if (step.done) return step.value;
  }
}

/** Margin around the chart in a cropped picture, at zoom 1. */
export const PICTURE_MARGIN = 24;
/** Room below the chart's margin for the credit line, at zoom 1. */
export const CREDIT_FOOTER = 28;

/**
 * The picture cropped to the chart: its bounds plus the margin on every side and, with the credit line,
 * the footer below, in whole pixels at zoom 1. `null` for an empty chart.
 */
export function chartFrame(bounds: Box | null, creditLine: boolean, margin = PICTURE_MARGIN): PictureFrame | null {
  if (!bounds) return null;
  const width = Math.ceil(bounds.width + 2 * margin);
  const height = Math.ceil(bounds.height + 2 * margin);
  return {
    width,
    height: height + (creditLine ? CREDIT_FOOTER : 0),
    // Centred in the whole pixels, so the margins stay equal.
    viewport: { x: (width - bounds.width) / 2 - bounds.x, y: (height - bounds.height) / 2 - bounds.y, zoom: 1 },
  };
}

/** The SVG document of drawn layers in a frame; `scale` sizes its pixels, the viewBox stays the frame. */
export function pictureSvg(layers: string, frame: PictureFrame, scale: number, background: boolean): string {
  const { width, height, viewport } = frame;
  const transform = `translate(${num(viewport.x)} ${num(viewport.y)}) scale(${num(viewport.zoom)})`;
  return (
    // Spaces are kept as written (every text here is already collapsed), so viewers that strip the blank
    // at the end of a text run still show the credit line's "Presented with " whole.
    `<svg xmlns="http://www.w3.org/2000/svg" xml:space="preserve"${attrs({ width: width * scale, height: height * scale, viewBox: `0 0 ${num(width)} ${num(height)}` })}>` +
    `<defs>${SHADOW_FILTER}</defs>` +
    (background ? `<rect${attrs({ width, height, fill: '#fff' })}/>` : '') +
    `<g${attrs({ transform })}>${layers}</g></svg>`
  );
}

/** Draws the layers, yielding after every RECORDS_PER_PIECE records. */
function* drawDiagram(input: DrawInput): Generator<void, DiagramDrawing> {
  const env = input.text;
  let count = 0;
  const boxes = new Map<string, KindBox>();
  const drawnNodes: KindBox[] = [];
  const bounds = new BoundsBuilder();
  for (const node of input.nodes) {
    if (!isDrawn(node)) continue;
    const box = nodeBox(node, env);
    drawnNodes.push(box);
    // The outline's stroke may lie half outside the box.
    bounds.addBox(box, 1);
    if (!boxes.has(node.id)) boxes.set(node.id, box);
    if (++count % RECORDS_PER_PIECE === 0) yield;
  }
  const handleSize = handleLook(input.handleStyle).size;

  let edgesOut = '';
  let labelsOut = '';
  const spreads = arrowSpread(input.edges);
  for (const edge of input.edges) {
    if (++count % RECORDS_PER_PIECE === 0) yield;
    const source = edgeEnd(boxes.get(edge.source), 'source', edge.sourceHandle, handleSize);
    const end = edgeEnd(boxes.get(edge.target), 'target', edge.targetHandle, handleSize);
    if (!source || !end) continue;
    // As the canvas draws it: the editor's own connections entering one point end side by side, unless
    // the layout routed them (it spreads their ends itself).
    const offset = edgeKindOf(edge.type).type === 'editable' && !routePoints(edge) ? (spreads.get(edge.id) ?? 0) : 0;
    const target = { point: spreadPoint(end.point, end.side, offset), side: end.side };
    // A selected connection is drawn as it looks unselected: the selection is the editor's, not the chart's.
    const drawn = edgeKindOf(edge.type).drawSvg(
      edge.selected === true ? { ...edge, selected: false } : edge,
      source,
      target,
      env,
    );
    if (drawn.bounds) bounds.addBox(drawn.bounds);
    else bounds.addPoints([source.point, target.point]);
    edgesOut += `<g>${drawn.line}</g>`;
    labelsOut += drawn.overlay;
  }

  let plainNodes = '';
  let selectedNodes = '';
  for (const box of drawnNodes) {
    if (++count % RECORDS_PER_PIECE === 0) yield;
    const drawn = box.kind.drawSvg(box, '', env);
    if (box.node.selected === true) selectedNodes += drawn;
    else plainNodes += drawn;
  }

  return {
    layers:
      `<g class="edges">${edgesOut}</g>` +
      `<g class="nodes">${plainNodes}</g>` +
      `<g class="edge-labels">${labelsOut}</g>` +
      `<g class="selected-nodes">${selectedNodes}</g>`,
    bounds: bounds.box(),
  };
}
