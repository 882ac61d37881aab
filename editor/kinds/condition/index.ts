// Decision: a diamond of 140 × 80 or larger, in those proportions, with six handles like a process step.
import type { FlowNode } from '../../model/records';
import { nodeData } from '../../model/records';
import { attrs, textLines } from '../../layout_export/svgText';
import type { TextEnv } from '../../layout_export/textLayout';
import { formatNumber as num } from '../../layout_export/creditLine';
import { nodeColours } from '../../canvas/looks';
import { SIX_HANDLES } from '../shared/handles';
import type { NodeBox, NodeKindModule, Size } from '../types';
import { ConditionNode } from './ConditionNode';
import {
  CONDITION_FALLBACK_TEXT,
  conditionShape,
  conditionText,
  DIAMOND_BASE,
  DIAMOND_FONT,
  DIAMOND_LINE_HEIGHT,
  DIAMOND_STROKE,
  diamondPoints,
} from './geometry';

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** The diamond grows for long text, keeping its proportions; any other size is not a drawn diamond. */
function layoutSize(measured: { width?: unknown; height?: unknown } | undefined): Size {
  const width = measured?.width;
  const height = measured?.height;
  if (finite(width) && finite(height) && width > DIAMOND_BASE.width) {
    if (Math.abs(height - (width * DIAMOND_BASE.height) / DIAMOND_BASE.width) <= 1) return { width, height };
  }
  return { ...DIAMOND_BASE };
}

function exportSize(node: FlowNode, env: TextEnv): Size {
  const { width, height } = conditionShape(conditionText(nodeData(node).label), env);
  return { width, height };
}

function drawSvg(box: NodeBox, handles: string, env: TextEnv): string {
  const { x, y, width, height } = box;
  const colours = nodeColours(nodeData(box.node));
  const points = diamondPoints(width, height).map(([px, py]) => [x + px, y + py]);
  const shape = `<polygon${attrs({
    points: points.map(([px, py]) => `${num(px!)},${num(py!)}`).join(' '),
    fill: colours.fill,
    stroke: colours.border,
    'stroke-width': DIAMOND_STROKE,
    'stroke-dasharray': colours.dashed ? '6 3' : undefined,
  })}/>`;
  const { lines } = conditionShape(conditionText(nodeData(box.node).label), env);
  const top = y + height / 2 - (lines.length * DIAMOND_LINE_HEIGHT) / 2;
  const text = textLines(lines, x + width / 2, top, DIAMOND_LINE_HEIGHT, DIAMOND_FONT, colours.text, env);
  // The diamond's text lies above its handles.
  return `<g>${shape}${handles}${text}</g>`;
}

export const conditionKind: NodeKindModule = {
  type: 'condition',
  fallbackText: CONDITION_FALLBACK_TEXT,
  shape: 'diamond',
  handles: SIX_HANDLES,
  component: ConditionNode,
  layoutSize,
  exportSize,
  drawSvg,
};
