// What the properties panel shows and which patches its controls send, as plain functions so the
// panel component only renders them.
import { BG_VARIANTS, edgeData, HANDLE_STYLES, nodeData, type HandleStyle } from '../model/records';
import type { EdgeData, FlowEdge, FlowNode, NodeData, Selection } from '../model/records';
import { nodeKindOf, nodeText, shapeSwitch as kindShapeSwitch, type NodeKindModule } from '../kinds';

export interface PaletteEntry {
  name: string;
  color: string;
}

// Compared and stored exactly as written (case matters for the rings).
export const nodeColorPalette: readonly PaletteEntry[] = [
  { name: 'Light Gray', color: '#cbd5e1' },
  { name: 'Rose', color: '#E11D48' },
  { name: 'Coral', color: '#F97316' },
  { name: 'Amber', color: '#F59E0B' },
  { name: 'Emerald', color: '#10B981' },
  { name: 'Cyan', color: '#06B6D4' },
  { name: 'Blue', color: '#3B82F6' },
  { name: 'Violet', color: '#8B5CF6' },
  { name: 'Pink', color: '#EC4899' },
];

export const edgePathTypes = [
  { value: 'default', key: 'edgeDefault' },
  { value: 'smoothstep', key: 'edgeSmoothStep' },
  { value: 'step', key: 'edgeStep' },
  { value: 'straight', key: 'edgeStraight' },
] as const;

export const edgeMarkerTypes = [
  { value: 'none', key: 'markerNone' },
  { value: 'open-arrow', key: 'markerOpenArrow' },
  { value: 'filled-arrow', key: 'markerFilledArrow' },
  { value: 'hollow-triangle', key: 'markerHollowTriangle' },
  { value: 'hollow-diamond', key: 'markerHollowDiamond' },
  { value: 'filled-diamond', key: 'markerFilledDiamond' },
  { value: 'hollow-diamond-arrow', key: 'markerHollowDiamondArrow' },
  { value: 'filled-diamond-arrow', key: 'markerFilledDiamondArrow' },
] as const;

export const bgVariants = BG_VARIANTS;

/** The swatch each handle style shows in the panel, and its name's text key. */
const HANDLE_SWATCHES = {
  'solid-black': { key: 'solidBlack', fill: '#333', border: '#333' },
  'hollow-black': { key: 'hollowBlack', fill: '#fff', border: '#333' },
  'light-gray': { key: 'lightGray', fill: '#e2e8f0', border: '#e2e8f0' },
} as const satisfies Record<HandleStyle, { key: string; fill: string; border: string }>;

export const handleStyles = HANDLE_STYLES.map((value) => ({ value, ...HANDLE_SWATCHES[value] }));
export const borderStyles = ['solid', 'dashed'] as const;
export const lineStyles = ['solid', 'dashed', 'dotted'] as const;

/** "#rrggbb" with an alpha → "rgba(r,g,b,a)"; the alpha is written as a plain number. */
export function hexToRgba(color: string, alpha: number): string {
  const channel = (at: number) => parseInt(color.slice(at, at + 2), 16);
  return `rgba(${channel(1)},${channel(3)},${channel(5)},${alpha})`;
}

export const DEFAULT_BORDER = '#333333';
export const RING_ALPHA = 0.25;

export type ColorControlKind = 'default' | 'hollow' | 'custom-border' | 'solid' | 'custom-color';

export interface ColorControl {
  kind: ColorControlKind;
  tooltip: string;
  /** The control's own colour: what it sets and what its ring is drawn in. */
  color: string;
  /** The palette's name of the colour (hollow and solid controls). */
  name?: string;
}

/** The 21 colour controls, left to right. */
export const colorControls: readonly ColorControl[] = [
  { kind: 'default', tooltip: 'Default (Black border)', color: DEFAULT_BORDER },
  ...nodeColorPalette.map((p): ColorControl => ({
    kind: 'hollow',
    tooltip: `Hollow ${p.name}`,
    color: p.color,
    name: p.name,
  })),
  { kind: 'custom-border', tooltip: 'Custom border', color: '' },
  ...nodeColorPalette.map((p): ColorControl => ({
    kind: 'solid',
    tooltip: `Solid ${p.name}`,
    color: p.color,
    name: p.name,
  })),
  { kind: 'custom-color', tooltip: 'Custom color', color: '' },
];

const COLOR_TIP_KEYS: Record<ColorControlKind, string> = {
  default: 'colorDefault',
  hollow: 'colorHollow',
  'custom-border': 'colorCustomBorder',
  solid: 'colorSolid',
  'custom-color': 'colorCustomFill',
};

/** The control's tooltip and accessible name in the interface language (`t` looks texts up). */
export function colorTooltip(control: ColorControl, t: (key: string) => string): string {
  return t(COLOR_TIP_KEYS[control.kind]).replace('{0}', control.name ? t(control.name) : '');
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** Whether the control wears its selection ring for this node data (exact text match). */
export function isColorRinged(control: ColorControl, data: NodeData | undefined): boolean {
  const color = text(data?.color);
  const border = text(data?.borderColor);
  switch (control.kind) {
    case 'default':
    case 'hollow':
      return color === '' && border === control.color;
    case 'solid':
      return color === control.color && border === control.color;
    default:
      return false;
  }
}

export interface ColorPatch {
  color: string;
  borderColor: string;
}

/** What a click on a swatch sets; the two custom choosers are handled by `pickedColorPatch`. */
export function colorControlPatch(control: ColorControl): ColorPatch | null {
  switch (control.kind) {
    case 'default':
    case 'hollow':
      return { color: '', borderColor: control.color };
    case 'solid':
      return { color: control.color, borderColor: control.color };
    default:
      return null;
  }
}

export function pickedColorPatch(kind: 'custom-border' | 'custom-color', picked: string): ColorPatch {
  return kind === 'custom-border' ? { color: '', borderColor: picked } : { color: picked, borderColor: picked };
}

/** The colour a chooser opens at. */
export function chooserStartColor(kind: 'custom-border' | 'custom-color', data: NodeData | undefined): string {
  const color = text(data?.color);
  const border = text(data?.borderColor);
  if (kind === 'custom-border') return border || DEFAULT_BORDER;
  return color || border || '#3B82F6';
}

/** An outline name of the kinds (`SHAPE_CHOICES`). */
export type Shape = NodeKindModule['shape'];

export function shownShape(node: FlowNode): Shape {
  return nodeKindOf(node.type).shape;
}

/**
 * The `updateNode` arguments for a shape choice: the whole data record, as the chosen kind adopts it
 * (a decision fills in its missing branch texts), and the new type.
 */
export function shapeSwitch(node: FlowNode, shape: Shape): { patch: NodeData; type: string } {
  const choice = kindShapeSwitch(nodeData(node), shape);
  if (!choice) throw new Error(`no node kind has the outline "${shape}"`);
  return choice;
}

export function shownBorderStyle(node: FlowNode): string {
  return text(nodeData(node).borderStyle) || 'solid';
}

export function shownEdgeType(edge: FlowEdge): string {
  const type = text(edge.type) || 'default';
  return edgePathTypes.some((t) => t.value === type) ? type : 'default';
}

/** The patch for a type choice, or null when the choice is the entry already shown. */
export function edgeTypePatch(edge: FlowEdge, value: string): { type: string } | null {
  return value === shownEdgeType(edge) ? null : { type: value };
}

export function shownMarker(edge: FlowEdge): string {
  return text(edgeData(edge).markerType) || 'open-arrow';
}

export function shownLineStyle(edge: FlowEdge): string {
  return text(edgeData(edge).lineStyle) || 'solid';
}

/** A complete copy of the connection's data with one key set (the update replaces `data` whole). */
export function edgeDataPatch(edge: FlowEdge, key: 'markerType' | 'lineStyle', value: string): { data: EdgeData } {
  return { data: { ...edgeData(edge), [key]: value } };
}

export type PanelView =
  | { kind: 'settings' }
  | { kind: 'node'; node: FlowNode }
  | { kind: 'edge'; edge: FlowEdge; ends?: string }
  | { kind: 'nodes'; nodes: readonly FlowNode[] }
  | { kind: 'edges'; edges: readonly FlowEdge[] }
  | { kind: 'empty' };

/** A node as the interface names it: its text on one line (a node that is gone names nothing). */
export function nodeCaption(node: FlowNode | undefined): string {
  if (!node) return '';
  return nodeText(node.type, node.data?.label).replace(/\s+/g, ' ').trim();
}

/** The connection panel's header: the labels of the two nodes it joins, never their ids. */
export function connectionEnds(edge: FlowEdge, nodes: readonly FlowNode[]): string {
  const find = (id: string) => nodes.find((n) => n.id === id);
  return `${nodeCaption(find(edge.source))} → ${nodeCaption(find(edge.target))}`;
}

/** The value every record shows, or null when they show different ones (the panel shows it empty). */
export function sharedValue<R, V>(records: readonly R[], shown: (record: R) => V): V | null {
  if (records.length === 0) return null;
  const first = shown(records[0]!);
  return records.every((r) => shown(r) === first) ? first : null;
}

/**
 * The several records the panel edits at once: two or more selected nodes and no connection, or two
 * or more selected connections and no node; null otherwise (the panel then shows the settings).
 */
export function multiSelection(
  nodes: readonly FlowNode[],
  edges: readonly FlowEdge[],
): { kind: 'nodes'; nodes: FlowNode[] } | { kind: 'edges'; edges: FlowEdge[] } | null {
  const n = nodes.filter((r) => r.selected === true);
  const e = edges.filter((r) => r.selected === true);
  if (n.length >= 2 && e.length === 0) return { kind: 'nodes', nodes: n };
  if (e.length >= 2 && n.length === 0) return { kind: 'edges', edges: e };
  return null;
}

/** Which of the panel's states to draw; a selected id that no longer exists draws nothing. */
export function panelView(
  selected: Selection | null | undefined,
  nodes: readonly FlowNode[],
  edges: readonly FlowEdge[],
): PanelView {
  if (!selected) return { kind: 'settings' };
  if (selected.type === 'node') {
    const node = nodes.find((n) => n.id === selected.id);
    return node ? { kind: 'node', node } : { kind: 'empty' };
  }
  const edge = edges.find((e) => e.id === selected.id);
  return edge ? { kind: 'edge', edge, ends: connectionEnds(edge, nodes) } : { kind: 'empty' };
}
