// Draws the diagram layer as it appears on the canvas, as native SVG: node shapes, handles in use,
// connections with their markers and label boxes, all under the current view transform, on white. Each
// kind draws itself (see `kinds/`); this module places them in their layers.
import type { EdgeList, FlowNode, NodeList } from '../model/records';
import { isRecord } from '../model/records';
import { attachPoint, handleCentre, handleLook, usedHandles, usedKey, type HandleRole } from '../canvas/handles';
import { arrowSpread, spreadPoint } from '../canvas/spread';
import { validSize } from '../canvas/drawnRecords';
import type { Viewport } from '../canvas/viewport';
import { edgeKindOf, findHandle, nodeKindOf, type NodeKindModule } from '../kinds';
import type { EdgeEnd, NodeBox } from '../kinds/types';
import { formatNumber as num } from './creditLine';
import { attrs, SHADOW_ID } from './svgText';
import type { TextEnv } from './textLayout';

export { escapeXml } from './svgText';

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

function handleCircles(box: KindBox, used: Set<string>, style: unknown): string {
  const look = handleLook(style);
  let out = '';
  for (const handle of box.kind.handles) {
    if (!used.has(usedKey(box.node.id, handle.role, handle.id))) continue;
    const c = handleCentre(handle.side, box.width, box.height, box.kind.anchor?.(handle.side, box.width, box.height));
    out += `<circle${attrs({
      cx: box.x + c.x,
      cy: box.y + c.y,
      r: (look.size - look.borderWidth) / 2,
      fill: look.fill,
      stroke: look.borderColor,
      'stroke-width': look.borderWidth,
    })}/>`;
  }
  return out;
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

/** The whole picture as SVG text. */
export function renderDiagramSvg(input: RenderInput): string {
  const pieces = diagramSvg(input);
  for (;;) {
    const step = pieces.next();
    if (step.done) return step.value;
  }
}

/**
 * The same text, drawn a piece at a time with `pause` awaited between pieces, so a big diagram does not
 * hold up the page. The lists are the ones given; they are never changed in place, so later edits do not
 * show up half-way.
 */
export async function renderDiagramSvgInPieces(input: RenderInput, pause: () => Promise<void>): Promise<string> {
  const pieces = diagramSvg(input);
  for (;;) {
    const step = pieces.next();
    if (step.done) return step.value;
    await pause();
  }
}

/** Draws the picture, yielding after every RECORDS_PER_PIECE records. */
function* diagramSvg(input: RenderInput): Generator<void, string> {
  const { width, height, viewport, text: env } = input;
  let count = 0;
  const boxes = new Map<string, KindBox>();
  const drawnNodes: KindBox[] = [];
  for (const node of input.nodes) {
    if (!isDrawn(node)) continue;
    const box = nodeBox(node, env);
    drawnNodes.push(box);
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
    // As the canvas draws it: the editor's own connections entering one point end side by side.
    const offset = edgeKindOf(edge.type).type === 'editable' ? (spreads.get(edge.id) ?? 0) : 0;
    const target = { point: spreadPoint(end.point, end.side, offset), side: end.side };
    const drawn = edgeKindOf(edge.type).drawSvg(edge, source, target, env);
    edgesOut += `<g>${drawn.line}</g>`;
    labelsOut += drawn.overlay;
  }

  let plainNodes = '';
  let selectedNodes = '';
  const used = usedHandles(input.edges);
  for (const box of drawnNodes) {
    if (++count % RECORDS_PER_PIECE === 0) yield;
    const drawn = box.kind.drawSvg(box, handleCircles(box, used, input.handleStyle), env);
    if (box.node.selected === true) selectedNodes += drawn;
    else plainNodes += drawn;
  }

  const transform = `translate(${num(viewport.x)} ${num(viewport.y)}) scale(${num(viewport.zoom)})`;
  const scale = input.scale ?? 1;
  return (
    // Spaces are kept as written (every text here is already collapsed), so viewers that strip the blank
    // at the end of a text run still show the credit line's "Presented with " whole.
    `<svg xmlns="http://www.w3.org/2000/svg" xml:space="preserve"${attrs({ width: width * scale, height: height * scale, viewBox: `0 0 ${num(width)} ${num(height)}` })}>` +
    `<defs>${SHADOW_FILTER}</defs>` +
    `<rect${attrs({ width, height, fill: '#fff' })}/>` +
    `<g${attrs({ transform })}>` +
    `<g class="edges">${edgesOut}</g>` +
    `<g class="nodes">${plainNodes}</g>` +
    `<g class="edge-labels">${labelsOut}</g>` +
    `<g class="selected-nodes">${selectedNodes}</g>` +
    `</g></svg>`
  );
}
