// Decision: a diamond of 140 × 80 or larger, in those proportions, with six handles like a process step.
import type { FlowNode } from '../../model/records';
import { nodeData } from '../../model/records';
import { attrs, textLines } from '../../drawing/svgText';
import type { TextEnv } from '../../drawing/textLayout';
import { formatNumber as num } from '../../drawing/svgText';
import { nodeColours } from '../../drawing/looks';
import type { NodeData } from '../../model/records';
import { SIX_HANDLES } from '../shared/handles';
import { pathIcon } from '../shared/icons';
import { NEW_NODE_DATA } from '../shared/newNode';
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

/** A node switched to a decision keeps its data; a missing or empty branch text gets its default. */
function adopt(data: NodeData): NodeData {
  const orDefault = (value: string | undefined, fallback: string) =>
    value === undefined || value === null || value === '' ? fallback : value;
  return {
    ...data,
    condition: orDefault(data.condition, ''),
    yesLabel: orDefault(data.yesLabel, 'Yes'),
    noLabel: orDefault(data.noLabel, 'No'),
  };
}

export const conditionKind: NodeKindModule<'condition'> = {
  type: 'condition',
  creation: {
    name: 'decision',
    type: 'condition',
    labelPrefix: 'Decision ',
    data: { ...NEW_NODE_DATA, condition: '', yesLabel: 'Yes', noLabel: 'No' },
    caption: { en: 'Decision', zh: '判断' },
    here: { en: 'New Decision Here', zh: '在此新建判断' },
    icon: pathIcon('M9 3l6 6-6 6-6-6z'),
    place: 'button',
    size: { width: 140, height: 80 },
    colour: { rest: '#0d9488', hover: '#0f766e' },
    // A plain letter: Ctrl and Ctrl+Alt combinations belong to the editor and the desktop.
    key: { keys: ['d', 'D'] },
  },
  fallbackText: CONDITION_FALLBACK_TEXT,
  shape: 'diamond',
  shapeCaption: { en: 'Diamond', zh: '菱形' },
  adopt,
  // The diamond is drawn from its data alone; a colour change leaves its `style` as the file had it.
  keepsStyle: false,
  handles: SIX_HANDLES,
  component: ConditionNode,
  layoutSize,
  exportSize,
  drawSvg,
};
