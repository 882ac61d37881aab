// Draws the diagram layer as it appears on the canvas, as native SVG: node shapes, handles in use,
// connections with their markers and label boxes, all under the current view transform, on white.
import type { EdgeList, FlowEdge, FlowNode, NodeList } from '../model/records';
import { edgeData, isRecord, nodeData } from '../model/records';
import { connectionCurve, simpleCurve, straightLine, type Point, type Side } from '../canvas/geometry';
import { attachPoint, findHandle, handleCentre, handleLook, handlesOf, nodeKind, type HandleRole, type NodeKind } from '../canvas/handles';
import { editableLook, edgeKind, nodeColours, nodeText } from '../canvas/looks';
import { MARKER_SHAPES, markerPolygon, markersFor, polygonPoints } from '../canvas/markers';
import { orthogonalRoute } from '../canvas/orthogonal';
import { plainEdgeStyle } from '../canvas/edgeStyle';
import { validSize } from '../canvas/records';
import { conditionShape, DIAMOND_FONT, DIAMOND_LINE_HEIGHT, DIAMOND_STROKE, diamondPoints } from '../canvas/diamond';
import type { Viewport } from '../canvas/viewport';
import { formatNumber as num } from './creditLine';
import { collapseSpace, lineWidth, wrapText, type TextFont, type TextEnv } from './textLayout';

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

const RECT_WIDTH = 150;
const RECT_PADDING_Y = 10;
const RECT_PADDING_X = 18;
const RECT_TEXT_WIDTH = RECT_WIDTH - 2 * RECT_PADDING_X - 2;
const RECT_FONT: TextFont = { size: 13, weight: 500 };
const LABEL_FONT: TextFont = { size: 11, weight: 400 };
const STANDARD_LABEL_FONT: TextFont = { size: 10, weight: 400 };
const SHADOW_ID = 'pm-node-shadow';

/** Text as XML character data; characters XML cannot hold at all are dropped so the file stays readable. */
export function escapeXml(text: string): string {
  return text
    // eslint-disable-next-line no-control-regex -- these control characters are exactly what XML 1.0 forbids
    .replace(/[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '')
    .replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function attrs(values: Record<string, string | number | undefined>): string {
  let out = '';
  for (const [key, value] of Object.entries(values)) {
    if (value === undefined) continue;
    out += ` ${key}="${escapeXml(typeof value === 'number' ? num(value) : value)}"`;
  }
  return out;
}

/** A node as drawn: its kind and its box in canvas coordinates. */
interface NodeBox {
  node: FlowNode;
  kind: NodeKind;
  x: number;
  y: number;
  width: number;
  height: number;
}

function isDrawn(node: FlowNode): boolean {
  // The canvas keeps a node invisible until it has been measured.
  return validSize(node.measured) && node.hidden !== true && isRecord(node.position);
}

function rectLines(node: FlowNode, kind: NodeKind, env: TextEnv): string[] {
  return wrapText(nodeText(kind, nodeData(node).label), RECT_TEXT_WIDTH, RECT_FONT, env);
}

function nodeBox(node: FlowNode, env: TextEnv): NodeBox {
  const kind = nodeKind(node.type);
  const x = Number(node.position.x) || 0;
  const y = Number(node.position.y) || 0;
  if (kind === 'condition') {
    const { width, height } = conditionShape(nodeText(kind, nodeData(node).label), env);
    return { node, kind, x, y, width, height };
  }
  // The box grows by whole lines; the measured height (rounded) tells how many the page laid out.
  const measured = node.measured?.height;
  const contentTop = 2 + 2 * RECT_PADDING_Y;
  const lines =
    typeof measured === 'number' && measured > contentTop
      ? Math.max(1, Math.round((measured - contentTop) / env.lineHeight))
      : rectLines(node, kind, env).length;
  return { node, kind, x, y, width: RECT_WIDTH, height: contentTop + lines * env.lineHeight };
}

function fontAttrs(font: TextFont, env: TextEnv) {
  return {
    'font-family': env.family,
    'font-size': font.size,
    'font-weight': font.weight,
    'letter-spacing': env.letterSpacing || undefined,
  };
}

/** Baseline of a line of text centred in a line box of height `lineHeight` starting at `top`. */
function baseline(top: number, lineHeight: number, font: TextFont, env: TextEnv): number {
  const { ascent, descent } = env.measure.extent(font);
  return top + (lineHeight - (ascent + descent)) / 2 + ascent;
}

function textLines(lines: string[], cx: number, top: number, lineHeight: number, font: TextFont, fill: string, env: TextEnv): string {
  let out = `<text${attrs({ ...fontAttrs(font, env), fill, 'text-anchor': 'middle' })}>`;
  lines.forEach((line, i) => {
    out += `<tspan${attrs({ x: cx, y: baseline(top + i * lineHeight, lineHeight, font, env) })}>${escapeXml(line)}</tspan>`;
  });
  return `${out}</text>`;
}

/** The handles connections use, as role|node|handle id keys (absent or null: the handle without id). */
export function usedHandleKeys(edges: EdgeList): Set<string> {
  const keys = new Set<string>();
  const add = (role: HandleRole, node: unknown, name: unknown) => {
    if (name === undefined || name === null) keys.add(`${role}|${String(node)}|`);
    else if (typeof name === 'string' && name !== '') keys.add(`${role}|${String(node)}|${name}`);
  };
  for (const edge of edges) {
    add('source', edge.source, edge.sourceHandle);
    add('target', edge.target, edge.targetHandle);
  }
  return keys;
}

function handleCircles(box: NodeBox, used: Set<string>, style: unknown): string {
  const look = handleLook(style);
  let out = '';
  for (const handle of handlesOf(box.kind)) {
    if (!used.has(`${handle.role}|${box.node.id}|${handle.id ?? ''}`)) continue;
    const c = handleCentre(handle.side, box.width, box.height);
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

function drawNode(box: NodeBox, used: Set<string>, input: RenderInput): string {
  const env = input.text;
  const colours = nodeColours(nodeData(box.node));
  let shape: string;
  let text: string;
  if (box.kind === 'condition') {
    const { x, y, width, height } = box;
    const points = diamondPoints(width, height).map(([px, py]) => [x + px, y + py]);
    shape = `<polygon${attrs({
      points: points.map(([px, py]) => `${num(px!)},${num(py!)}`).join(' '),
      fill: colours.fill,
      stroke: colours.border,
      'stroke-width': DIAMOND_STROKE,
      'stroke-dasharray': colours.dashed ? '6 3' : undefined,
    })}/>`;
    const { lines } = conditionShape(nodeText('condition', nodeData(box.node).label), env);
    const top = y + height / 2 - (lines.length * DIAMOND_LINE_HEIGHT) / 2;
    text = textLines(lines, x + width / 2, top, DIAMOND_LINE_HEIGHT, DIAMOND_FONT, colours.text, env);
    // The diamond's text lies above its handles.
    return `<g>${shape}${handleCircles(box, used, input.handleStyle)}${text}</g>`;
  }
  // The 1 px border lies inside the 150 px frame; a stroke is centred on its path.
  shape = `<rect${attrs({
    x: box.x + 0.5,
    y: box.y + 0.5,
    width: box.width - 1,
    height: box.height - 1,
    rx: 3.5,
    fill: colours.fill,
    stroke: colours.border,
    'stroke-width': 1,
    'stroke-dasharray': colours.dashed ? '3 3' : undefined,
    filter: `url(#${SHADOW_ID})`,
  })}/>`;
  const lines = rectLines(box.node, box.kind, env);
  const contentHeight = box.height - 2 - 2 * RECT_PADDING_Y;
  const top = box.y + 1 + RECT_PADDING_Y + (contentHeight - lines.length * env.lineHeight) / 2;
  text = textLines(lines, box.x + box.width / 2, top, env.lineHeight, RECT_FONT, colours.text, env);
  return `<g>${shape}${text}${handleCircles(box, used, input.handleStyle)}</g>`;
}

interface EdgeEnd {
  point: Point;
  side: Side;
}

function edgeEnd(box: NodeBox | undefined, role: HandleRole, name: unknown, size: number): EdgeEnd | null {
  if (!box) return null;
  const handle = findHandle(box.kind, role, typeof name === 'string' ? name : null);
  if (!handle) return null;
  const p = attachPoint(handle.side, box.width, box.height, size);
  return { point: { x: box.x + p.x, y: box.y + p.y }, side: handle.side };
}

function kebab(key: string): string {
  return key.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`);
}

/**
 * The connection's known stroke properties with plain values as inline CSS, leaving out the keys the
 * drawing decides itself; nothing else of the file's `style` reaches the picture.
 */
function styleText(style: unknown, skip: readonly string[]): string | undefined {
  const plain = plainEdgeStyle(style);
  if (!plain) return undefined;
  const parts: string[] = [];
  for (const [key, value] of Object.entries(plain)) {
    if (!skip.includes(key)) parts.push(`${kebab(key)}:${String(value)}`);
  }
  return parts.length ? parts.join(';') : undefined;
}

function drawEditableEdge(edge: FlowEdge, source: EdgeEnd, target: EdgeEnd): { line: string; label: Point } {
  const data = edgeData(edge);
  const selected = edge.selected === true;
  const look = editableLook(selected, plainEdgeStyle(edge.style), data.lineStyle, edge.animated === true);
  const curve = connectionCurve(source.point, source.side, target.point, target.side);
  let out = `<path${attrs({
    d: curve.path,
    fill: 'none',
    stroke: look.stroke,
    'stroke-width': look.strokeWidth,
    'stroke-dasharray': look.dash,
    style: styleText(edge.style, ['stroke']),
  })}/>`;
  const markers = markersFor(data.markerType);
  for (const [which, shape, end] of [
    ['target', markers.target, target],
    ['source', markers.source, source],
  ] as const) {
    if (!shape) continue;
    const marker = MARKER_SHAPES[shape];
    out += `<polygon${attrs({
      points: polygonPoints(markerPolygon(shape, end.point, end.side, which)),
      fill: marker.fill === 'none' ? 'none' : marker.fill === 'white' ? '#fff' : look.stroke,
      stroke: look.stroke,
      'stroke-width': marker.strokeWidth,
      'stroke-linejoin': 'round',
    })}/>`;
  }
  return { line: out, label: curve.label };
}

function drawStandardEdge(edge: FlowEdge, source: EdgeEnd, target: EdgeEnd, env: TextEnv): string {
  const kind = edgeKind(edge.type);
  const route =
    kind === 'straight'
      ? straightLine(source.point, target.point)
      : kind === 'step'
        ? orthogonalRoute(source.point, source.side, target.point, target.side, 0)
        : kind === 'smoothstep'
          ? orthogonalRoute(source.point, source.side, target.point, target.side, 5)
          : kind === 'simplebezier'
            ? simpleCurve(source.point, source.side, target.point, target.side)
            : connectionCurve(source.point, source.side, target.point, target.side);
  let out = `<path${attrs({
    d: route.path,
    fill: 'none',
    stroke: edge.selected === true ? '#555' : '#b1b1b7',
    'stroke-width': 1,
    'stroke-dasharray': edge.animated === true ? '5 5' : undefined,
    style: styleText(edge.style, []),
  })}/>`;
  if (typeof edge.label === 'string' && edge.label !== '') {
    const label = collapseSpace(edge.label);
    const font = STANDARD_LABEL_FONT;
    const width = lineWidth(label, font, env);
    const { ascent, descent } = env.measure.extent(font);
    const height = ascent + descent;
    out += `<rect${attrs({
      x: route.label.x - width / 2 - 2,
      y: route.label.y - height / 2 - 4,
      width: width + 4,
      height: height + 8,
      rx: 2,
      fill: '#fff',
    })}/>`;
    out += `<text${attrs({
      ...fontAttrs(font, env),
      x: route.label.x,
      // Placed as the canvas places it: 0.3 em below the label point.
      y: route.label.y + 0.3 * font.size,
      fill: '#000',
      'text-anchor': 'middle',
    })}>${escapeXml(label)}</text>`;
  }
  return out;
}

function drawEdgeLabel(value: unknown, at: Point, env: TextEnv): string {
  if (typeof value !== 'string' || value === '') return '';
  const label = collapseSpace(value);
  const width = lineWidth(label, LABEL_FONT, env) + 16;
  const height = env.lineHeight + 4;
  const left = at.x - width / 2;
  const top = at.y - height / 2;
  return (
    `<rect${attrs({ x: left, y: top, width, height, rx: 3, fill: '#fff' })}/>` +
    `<text${attrs({
      ...fontAttrs(LABEL_FONT, env),
      x: at.x,
      y: baseline(top + 2, env.lineHeight, LABEL_FONT, env),
      fill: '#666',
      'text-anchor': 'middle',
    })}>${escapeXml(label)}</text>`
  );
}

const SHADOW_FILTER =
  `<filter id="${SHADOW_ID}" x="-10%" y="-20%" width="120%" height="150%" color-interpolation-filters="sRGB">` +
  `<feGaussianBlur in="SourceAlpha" stdDeviation="2"/><feOffset dx="0" dy="1" result="blur"/>` +
  `<feFlood flood-color="#000" flood-opacity="0.08"/><feComposite in2="blur" operator="in"/>` +
  `<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter>`;

/** The whole picture as SVG text. */
export function renderDiagramSvg(input: RenderInput): string {
  const { width, height, viewport, text: env } = input;
  const boxes = new Map<string, NodeBox>();
  const drawnNodes: NodeBox[] = [];
  for (const node of input.nodes) {
    if (!isDrawn(node)) continue;
    const box = nodeBox(node, env);
    drawnNodes.push(box);
    if (!boxes.has(node.id)) boxes.set(node.id, box);
  }
  const handleSize = handleLook(input.handleStyle).size;

  let edgesOut = '';
  let labelsOut = '';
  for (const edge of input.edges) {
    const source = edgeEnd(boxes.get(edge.source), 'source', edge.sourceHandle, handleSize);
    const target = edgeEnd(boxes.get(edge.target), 'target', edge.targetHandle, handleSize);
    if (!source || !target) continue;
    if (edgeKind(edge.type) === 'editable') {
      const drawn = drawEditableEdge(edge, source, target);
      edgesOut += `<g>${drawn.line}</g>`;
      labelsOut += drawEdgeLabel(edge.label, drawn.label, env);
    } else {
      edgesOut += `<g>${drawStandardEdge(edge, source, target, env)}</g>`;
    }
  }

  let plainNodes = '';
  let selectedNodes = '';
  const used = usedHandleKeys(input.edges);
  for (const box of drawnNodes) {
    const drawn = drawNode(box, used, input);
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

