// What the drawn flowchart shapes share (input/output, document, subprocess, preparation, database): a
// 160 px wide outline that grows by whole lines, its text centred in the room the outline leaves, a
// selection ring that follows the outline, and handles on the outline. Each kind gives its outline.
import { memo, useId, useMemo, type FunctionComponent } from 'react';
import type { NodeProps } from '@xyflow/react';
import { nodeData, type FlowNode } from '../../model/records';
import { attrs, textLines } from '../../drawing/svgText';
import { wrapText, type TextEnv, type TextFont } from '../../drawing/textLayout';
import { nodeColours, nonEmpty } from '../../drawing/looks';
import type { HandleDef } from '../../drawing/handles';
import { useCanvasPort } from '../../drawing/port';
import { NodeHandles } from '../../drawing/nodes/NodeHandles';
import { NodeLabel, useNodeShape } from '../../drawing/nodes/nodeShape';
import { RING_COLOUR, RING_GAP, RING_WIDTH } from '../condition/geometry';
import { SIX_HANDLES } from './handles';
import { NEW_NODE_DATA } from './newNode';
import type { KindTexts, NodeBox, NodeCreation, NodeKindModule, OutlineAnchor, Size } from '../types';

export const OUTLINE_WIDTH = 160;
export const OUTLINE_MIN_HEIGHT = 60;
export const OUTLINE_STROKE = 1.5;
export const OUTLINE_FONT: TextFont = { size: 13, weight: 500 };
export const OUTLINE_LINE_HEIGHT = 16;

/** A shape's outline in a box of `width` × `height`, as SVG path data (the stroke lies inside the box). */
export interface OutlineGeometry {
  path(width: number, height: number): string;
  /** Lines drawn over the fill: the subprocess's bars, the cylinder's rim. */
  detail?(width: number, height: number): string;
  /** Room the outline leaves around the text: each side, above, below. */
  inset: { x: number; top: number; bottom: number };
  anchor?: OutlineAnchor;
}

export interface OutlineKindParts<T extends string> {
  type: T;
  caption: KindTexts;
  here: KindTexts;
  /** The Shapes list's icon, as SVG path data in an 18 px square. */
  icon: FunctionComponent;
  geometry: OutlineGeometry;
}

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** The node's size and text lines for its label: the width is fixed, the height holds every line. */
export function outlineLayout(
  geometry: OutlineGeometry,
  text: string,
  env: Pick<TextEnv, 'measure' | 'letterSpacing'>,
): { width: number; height: number; lines: string[] } {
  const { inset } = geometry;
  const lines = wrapText(text, OUTLINE_WIDTH - 2 * inset.x, OUTLINE_FONT, env);
  const height = Math.max(OUTLINE_MIN_HEIGHT, inset.top + inset.bottom + lines.length * OUTLINE_LINE_HEIGHT);
  return { width: OUTLINE_WIDTH, height, lines };
}

/** Where the text block's top lies: centred in the room between the insets. */
function textTop(geometry: OutlineGeometry, height: number, count: number): number {
  const room = height - geometry.inset.top - geometry.inset.bottom;
  return geometry.inset.top + (room - count * OUTLINE_LINE_HEIGHT) / 2;
}

/** Handle offsets that put each handle's centre 4 px beyond the outline's point on its side. */
function handleStyles(geometry: OutlineGeometry, width: number, height: number) {
  const anchor = geometry.anchor;
  if (!anchor) return undefined;
  const top = anchor('top', width, height);
  const bottom = anchor('bottom', width, height);
  const left = anchor('left', width, height);
  const right = anchor('right', width, height);
  return {
    top: { left: top.x, top: top.y - 4 },
    bottom: { left: bottom.x, bottom: height - bottom.y - 4 },
    left: { left: left.x - 4, top: left.y },
    right: { right: width - right.x - 4, top: right.y },
  };
}

function OutlineShape({
  id,
  data,
  selectable,
  geometry,
  fallback,
  handles,
}: {
  id: string;
  data: Record<string, unknown>;
  selectable: boolean;
  geometry: OutlineGeometry;
  fallback: string;
  handles: readonly HandleDef[];
}) {
  const { colours, label, onClick } = useNodeShape(id, data, selectable);
  const port = useCanvasPort();
  const text = nonEmpty(data.label) ? data.label : fallback;
  const shape = useMemo(() => outlineLayout(geometry, text, port.textMetrics()), [geometry, text, port]);
  const { width, height } = shape;
  const outline = geometry.path(width, height);
  const mask = `pm-ring-${useId().replace(/:/g, '')}`;
  const top = textTop(geometry, height, shape.lines.length);
  return (
    <div className="plotmarch-node plotmarch-outline" style={{ width, height }} onClick={onClick}>
      <svg width={width} height={height} className="plotmarch-outline-svg">
        {/* The ring follows the outline: a wide stroke with the shape and a gap around it masked out. */}
        <mask id={mask} maskUnits="userSpaceOnUse" x={-20} y={-20} width={width + 40} height={height + 40}>
          <rect x={-20} y={-20} width={width + 40} height={height + 40} fill="white" />
          <path d={outline} fill="black" stroke="black" strokeWidth={2 * RING_GAP + OUTLINE_STROKE} />
        </mask>
        <path
          className="plotmarch-selection-ring"
          d={outline}
          fill="none"
          stroke={RING_COLOUR}
          strokeWidth={2 * (RING_GAP + RING_WIDTH) + OUTLINE_STROKE}
          strokeLinejoin="round"
          mask={`url(#${mask})`}
        />
        <path
          d={outline}
          fill={colours.fill}
          stroke={colours.border}
          strokeWidth={OUTLINE_STROKE}
          strokeDasharray={colours.dashed ? '6 3' : undefined}
        />
        {geometry.detail && (
          <path d={geometry.detail(width, height)} fill="none" stroke={colours.border} strokeWidth={OUTLINE_STROKE} />
        )}
      </svg>
      <div
        className="plotmarch-outline-block"
        style={{ color: colours.text, top, left: geometry.inset.x, right: geometry.inset.x }}
      >
        <NodeLabel
          label={label}
          fallback={fallback}
          text={data.label}
          lines={shape.lines}
          fieldClassName="plotmarch-node-field plotmarch-outline-field"
        />
      </div>
      <NodeHandles nodeId={id} handles={handles} offsets={handleStyles(geometry, width, height)} />
    </div>
  );
}

/** A drawn flowchart shape as a node kind: six handles like a process step, created from the Shapes list. */
export function outlineKind<T extends string>(parts: OutlineKindParts<T>): NodeKindModule<T> {
  const { type, caption, geometry } = parts;
  const fallback = caption.en;
  const labelOf = (node: FlowNode) => {
    const label = nodeData(node).label;
    return nonEmpty(label) ? label : fallback;
  };
  const component = memo((props: NodeProps) => (
    <OutlineShape
      id={props.id}
      data={props.data}
      selectable={props.selectable !== false}
      geometry={geometry}
      fallback={fallback}
      handles={SIX_HANDLES}
    />
  ));
  component.displayName = `${type}Node`;

  const exportSize = (node: FlowNode, env: TextEnv): Size => {
    const { width, height } = outlineLayout(geometry, labelOf(node), env);
    return { width, height };
  };

  const drawSvg = (box: NodeBox, handles: string, env: TextEnv): string => {
    const { x, y, width, height } = box;
    const colours = nodeColours(nodeData(box.node));
    const { lines } = outlineLayout(geometry, labelOf(box.node), env);
    const move = `translate(${x},${y})`;
    const shape = `<path${attrs({
      d: geometry.path(width, height),
      transform: move,
      fill: colours.fill,
      stroke: colours.border,
      'stroke-width': OUTLINE_STROKE,
      'stroke-dasharray': colours.dashed ? '6 3' : undefined,
    })}/>`;
    const detail = geometry.detail
      ? `<path${attrs({ d: geometry.detail(width, height), transform: move, fill: 'none', stroke: colours.border, 'stroke-width': OUTLINE_STROKE })}/>`
      : '';
    const top = y + textTop(geometry, height, lines.length);
    const text = textLines(lines, x + width / 2, top, OUTLINE_LINE_HEIGHT, OUTLINE_FONT, colours.text, env);
    return `<g>${shape}${detail}${text}${handles}</g>`;
  };

  const creation: NodeCreation = {
    name: type,
    type,
    labelPrefix: `${caption.en} `,
    data: NEW_NODE_DATA,
    caption,
    here: parts.here,
    icon: parts.icon,
    place: 'shapes',
    size: { width: OUTLINE_WIDTH, height: OUTLINE_MIN_HEIGHT },
    colour: { rest: '#0f766e', hover: '#115e59' },
  };

  return {
    type,
    creation,
    fallbackText: fallback,
    shape: type,
    shapeCaption: caption,
    anchor: geometry.anchor,
    handles: SIX_HANDLES,
    component,
    layoutSize: (measured) => ({
      width: finite(measured?.width) ? measured.width : OUTLINE_WIDTH,
      height: finite(measured?.height) ? measured.height : OUTLINE_MIN_HEIGHT,
    }),
    exportSize,
    drawSvg,
  };
}
