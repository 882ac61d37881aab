// The editor's own connection: a curve with a dash pattern, end markers and an editable label.
import type { FlowEdge } from '../../model/records';
import { edgeData } from '../../model/records';
import { connectionCurve, type Point } from '../../drawing/geometry';
import { addPathBounds, BoundsBuilder } from '../../drawing/bounds';
import { plainEdgeStyle } from '../../drawing/edgeStyle';
import { editableLook } from '../../drawing/looks';
import { attrs, baseline, escapeXml, fontAttrs, styleText, textLines } from '../../drawing/svgText';
import { labelLines, lineWidth, type TextEnv, type TextFont } from '../../drawing/textLayout';
import type { EdgeEnd, EdgeKindModule } from '../types';
import { EditableEdge } from './EditableEdge';
import { routePoints } from '../../model/routes';
import { routedLine } from './route';
import { MARKER_SHAPES, markerFill, markerPolygon, markersFor, polygonPoints } from './markers';

const LABEL_FONT: TextFont = { size: 11, weight: 400 };

function drawLine(
  edge: FlowEdge,
  source: EdgeEnd,
  target: EdgeEnd,
  bounds: BoundsBuilder,
): { line: string; label: Point } {
  const data = edgeData(edge);
  const style = plainEdgeStyle(edge.style);
  const look = editableLook(edge.selected === true, style, data.lineStyle, edge.animated === true);
  const route = routePoints(edge);
  const curve = route
    ? routedLine(route, source.point, source.side, target.point, target.side)
    : {
        ...connectionCurve(source.point, source.side, target.point, target.side),
        start: source.point,
        end: target.point,
      };
  let out = `<path${attrs({
    d: curve.path,
    fill: 'none',
    stroke: look.stroke,
    'stroke-width': look.strokeWidth,
    'stroke-dasharray': look.dash,
    style: styleText(style, ['stroke']),
  })}/>`;
  addPathBounds(bounds, curve.path, look.strokeWidth / 2);
  const markers = markersFor(data.markerType);
  for (const [which, shape, point, side] of [
    ['target', markers.target, curve.end, target.side],
    ['source', markers.source, curve.start, source.side],
  ] as const) {
    if (!shape) continue;
    const polygon = markerPolygon(shape, point, side, which);
    bounds.addPoints(polygon, MARKER_SHAPES[shape].strokeWidth);
    out += `<polygon${attrs({
      points: polygonPoints(polygon),
      fill: markerFill(shape, look.stroke),
      stroke: look.stroke,
      'stroke-width': MARKER_SHAPES[shape].strokeWidth,
      'stroke-linejoin': 'round',
    })}/>`;
  }
  return { line: out, label: curve.label };
}

/** The label box, drawn above the nodes as the canvas draws it: one row per line of the label. */
function drawLabel(value: unknown, at: Point, env: TextEnv, bounds: BoundsBuilder): string {
  if (typeof value !== 'string' || value === '') return '';
  const lines = labelLines(value);
  const width = Math.max(...lines.map((line) => lineWidth(line, LABEL_FONT, env))) + 16;
  const height = lines.length * env.lineHeight + 4;
  const left = at.x - width / 2;
  const top = at.y - height / 2;
  bounds.addBox({ x: left, y: top, width, height });
  const box = `<rect${attrs({ x: left, y: top, width, height, rx: 3, fill: '#fff' })}/>`;
  if (lines.length > 1) return box + textLines(lines, at.x, top + 2, env.lineHeight, LABEL_FONT, '#666', env);
  return (
    box +
    `<text${attrs({
      ...fontAttrs(LABEL_FONT, env),
      x: at.x,
      y: baseline(top + 2, env.lineHeight, LABEL_FONT, env),
      fill: '#666',
      'text-anchor': 'middle',
    })}>${escapeXml(lines[0])}</text>`
  );
}

export const editableKind: EdgeKindModule = {
  type: 'editable',
  component: EditableEdge,
  route: connectionCurve,
  drawSvg(edge, source, target, env) {
    const bounds = new BoundsBuilder();
    const drawn = drawLine(edge, source, target, bounds);
    const overlay = drawLabel(edge.label, drawn.label, env, bounds);
    return { line: drawn.line, overlay, bounds: bounds.box() ?? undefined };
  },
};
