// End markers of the editor's own connection drawing: shapes, anchors and directions.
import type { Point, Side } from '../../drawing/geometry';

export type MarkerShape = 'open-arrow' | 'filled-arrow' | 'hollow-triangle' | 'hollow-diamond' | 'filled-diamond';

export interface MarkerDef {
  points: Point[];
  fill: 'none' | 'stroke' | 'white';
  strokeWidth: number;
  /** Distance of the anchor from the end point, away from the node. */
  inset: number;
}

const ARROW = [
  { x: 0, y: 0 },
  { x: -10, y: -5 },
  { x: -10, y: 5 },
];
const DIAMOND = [
  { x: 6, y: 0 },
  { x: 0, y: -5 },
  { x: -6, y: 0 },
  { x: 0, y: 5 },
];

export const MARKER_SHAPES: Record<MarkerShape, MarkerDef> = {
  'open-arrow': { points: ARROW, fill: 'none', strokeWidth: 1.5, inset: 0 },
  'filled-arrow': { points: ARROW, fill: 'stroke', strokeWidth: 1, inset: 0 },
  'hollow-triangle': {
    points: [
      { x: 0, y: 0 },
      { x: -12, y: -6 },
      { x: -12, y: 6 },
    ],
    fill: 'white',
    strokeWidth: 1.5,
    inset: 0,
  },
  'hollow-diamond': { points: DIAMOND, fill: 'white', strokeWidth: 1.5, inset: 8 },
  'filled-diamond': { points: DIAMOND, fill: 'stroke', strokeWidth: 1.5, inset: 8 },
};

/** Which shapes a `markerType` puts at each end; absent means an open arrow, unknown values nothing. */
export function markersFor(markerType: unknown): { target: MarkerShape | null; source: MarkerShape | null } {
  switch (markerType === undefined ? 'open-arrow' : markerType) {
    case 'open-arrow':
      return { target: 'open-arrow', source: null };
    case 'filled-arrow':
      return { target: 'filled-arrow', source: null };
    case 'hollow-triangle':
      return { target: 'hollow-triangle', source: null };
    case 'hollow-diamond':
      return { target: 'hollow-diamond', source: null };
    case 'filled-diamond':
      return { target: 'filled-diamond', source: null };
    case 'hollow-diamond-arrow':
      return { target: 'open-arrow', source: 'hollow-diamond' };
    case 'filled-diamond-arrow':
      return { target: 'open-arrow', source: 'filled-diamond' };
    default:
      return { target: null, source: null };
  }
}

/** Direction in degrees (screen, y down): into the node at the target end, out of it at the source end. */
export function markerAngle(side: Side, end: 'source' | 'target'): number {
  const into: Record<Side, number> = { top: 90, bottom: -90, left: 0, right: 180 };
  const angle = into[side];
  return end === 'target' ? angle : angle === 0 ? 180 : angle === 180 ? 0 : -angle;
}

/** The marker's polygon in canvas coordinates for the end point `end` on side `side`. */
export function markerPolygon(shape: MarkerShape, end: Point, side: Side, which: 'source' | 'target'): Point[] {
  const def = MARKER_SHAPES[shape];
  const radians = (markerAngle(side, which) * Math.PI) / 180;
  const cos = Math.round(Math.cos(radians));
  const sin = Math.round(Math.sin(radians));
  // "Away from the node" is the direction the handle's side faces.
  const away = { top: { x: 0, y: -1 }, bottom: { x: 0, y: 1 }, left: { x: -1, y: 0 }, right: { x: 1, y: 0 } }[side];
  const anchor = { x: end.x + away.x * def.inset, y: end.y + away.y * def.inset };
  // `+ 0` turns a negative zero into a plain one.
  return def.points.map((p) => ({ x: anchor.x + p.x * cos - p.y * sin + 0, y: anchor.y + p.x * sin + p.y * cos + 0 }));
}

/** The marker's fill for a line of colour `colour`. */
export function markerFill(shape: MarkerShape, colour: string): string {
  const fill = MARKER_SHAPES[shape].fill;
  return fill === 'none' ? 'none' : fill === 'white' ? '#fff' : colour;
}

export function polygonPoints(points: Point[]): string {
  return points.map((p) => `${p.x},${p.y}`).join(' ');
}
