// The plain connection drawings: curve, simple curve, straight line, step and smooth step. They share one
// look (a thin grey line with a boxed label) and differ only in their route.
import type { FlowEdge } from '../../model/records';
import { connectionCurve, simpleCurve, straightLine, type RouteGeometry } from '../../drawing/geometry';
import { plainEdgeStyle } from '../../drawing/edgeStyle';
import { addPathBounds, BoundsBuilder } from '../../drawing/bounds';
import { attrs, escapeXml, fontAttrs, styleText } from '../../drawing/svgText';
import { collapseSpace, lineWidth, type TextEnv } from '../../drawing/textLayout';
import type { EdgeEnd, EdgeKindModule } from '../types';
import { orthogonalRoute } from './orthogonal';
import { standardEdge, STANDARD_LABEL_FONT, type StandardType } from './StandardEdge';

const ROUTES: Record<StandardType, EdgeKindModule['route']> = {
  default: connectionCurve,
  simplebezier: simpleCurve,
  straight: (source, _sourceSide, target) => straightLine(source, target),
  step: (source, sourceSide, target, targetSide) => orthogonalRoute(source, sourceSide, target, targetSide, 0),
  smoothstep: (source, sourceSide, target, targetSide) => orthogonalRoute(source, sourceSide, target, targetSide, 5),
};

function drawSvg(edge: FlowEdge, route: RouteGeometry, env: TextEnv, bounds: BoundsBuilder): string {
  addPathBounds(bounds, route.path, 1);
  let out = `<path${attrs({
    d: route.path,
    fill: 'none',
    stroke: edge.selected === true ? '#555' : '#b1b1b7',
    'stroke-width': 1,
    'stroke-dasharray': edge.animated === true ? '5 5' : undefined,
    style: styleText(plainEdgeStyle(edge.style), []),
  })}/>`;
  if (typeof edge.label === 'string' && edge.label !== '') {
    const label = collapseSpace(edge.label);
    const font = STANDARD_LABEL_FONT;
    const width = lineWidth(label, font, env);
    const { ascent, descent } = env.measure.extent(font);
    const height = ascent + descent;
    const box = {
      x: route.label.x - width / 2 - 2,
      y: route.label.y - height / 2 - 4,
      width: width + 4,
      height: height + 8,
    };
    bounds.addBox(box);
    out += `<rect${attrs({ ...box, rx: 2, fill: '#fff' })}/>`;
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

function standardKind(type: StandardType): EdgeKindModule {
  const route = ROUTES[type];
  return {
    type,
    component: standardEdge(type, route),
    route,
    drawSvg: (edge, source: EdgeEnd, target: EdgeEnd, env) => {
      const bounds = new BoundsBuilder();
      const line = drawSvg(edge, route(source.point, source.side, target.point, target.side), env, bounds);
      return { line, overlay: '', bounds: bounds.box() ?? undefined };
    },
  };
}

export const STANDARD_KINDS: readonly EdgeKindModule[] = (
  ['default', 'simplebezier', 'straight', 'step', 'smoothstep'] as const
).map(standardKind);
