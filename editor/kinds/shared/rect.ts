// What Start, process steps and End share: the 150 px wide rounded rectangle that grows by whole lines.
import type { FunctionComponent } from 'react';
import type { NodeProps } from '@xyflow/react';
import type { FlowNode } from '../../model/records';
import { nodeData } from '../../model/records';
import { attrs, SHADOW_ID, textLines } from '../../drawing/svgText';
import { wrapText, type TextEnv, type TextFont } from '../../drawing/textLayout';
import { nodeColours, nonEmpty } from '../../drawing/looks';
import type { HandleDef } from '../../drawing/handles';
import type { NodeBox, NodeCreation, NodeKindModule, Size } from '../types';

const RECT_WIDTH = 150;
const RECT_PADDING_Y = 10;
const RECT_PADDING_X = 18;
const RECT_TEXT_WIDTH = RECT_WIDTH - 2 * RECT_PADDING_X - 2;
const RECT_FONT: TextFont = { size: 13, weight: 500 };
/** The size the layout engine assumes for a node the canvas has not measured yet. */
const UNMEASURED_SIZE = { width: 120, height: 40 };

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

export interface RectKindParts<T extends string> {
  type: T;
  creation?: NodeCreation;
  /** False for Start and End: the panel's "rectangle" makes a process step. */
  shapeTarget?: boolean;
  fallbackText: string;
  handles: readonly HandleDef[];
  component: FunctionComponent<NodeProps>;
}

/** The rectangle's text lines: the label (or the fallback text) broken to the box, as page and export draw it. */
export function rectLines(
  label: unknown,
  fallbackText: string,
  env: Pick<TextEnv, 'measure' | 'letterSpacing'>,
): string[] {
  return wrapText(nonEmpty(label) ? label : fallbackText, RECT_TEXT_WIDTH, RECT_FONT, env);
}

/** A rectangle kind from its own parts: its type, creation defaults, fallback text, handles and component. */
export function rectKind<T extends string>(parts: RectKindParts<T>): NodeKindModule<T> {
  const lines = (node: FlowNode, env: TextEnv): string[] => rectLines(nodeData(node).label, parts.fallbackText, env);

  const exportSize = (node: FlowNode, env: TextEnv): Size => {
    // The box grows by whole lines; the measured height (rounded) tells how many the page laid out.
    const measured = node.measured?.height;
    const contentTop = 2 + 2 * RECT_PADDING_Y;
    const count =
      typeof measured === 'number' && measured > contentTop
        ? Math.max(1, Math.round((measured - contentTop) / env.lineHeight))
        : lines(node, env).length;
    return { width: RECT_WIDTH, height: contentTop + count * env.lineHeight };
  };

  const drawSvg = (box: NodeBox, handles: string, env: TextEnv): string => {
    const colours = nodeColours(nodeData(box.node));
    // The 1 px border lies inside the 150 px frame; a stroke is centred on its path.
    const shape = `<rect${attrs({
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
    const text = lines(box.node, env);
    const contentHeight = box.height - 2 - 2 * RECT_PADDING_Y;
    const top = box.y + 1 + RECT_PADDING_Y + (contentHeight - text.length * env.lineHeight) / 2;
    return `<g>${shape}${textLines(text, box.x + box.width / 2, top, env.lineHeight, RECT_FONT, colours.text, env)}${handles}</g>`;
  };

  return {
    ...parts,
    shape: 'rectangle',
    shapeCaption: { en: 'Rectangle', zh: '矩形' },
    layoutSize: (measured) => ({
      width: finite(measured?.width) ? measured.width : UNMEASURED_SIZE.width,
      height: finite(measured?.height) ? measured.height : UNMEASURED_SIZE.height,
    }),
    exportSize,
    drawSvg,
  };
}
