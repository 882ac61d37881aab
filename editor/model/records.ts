// The diagram's records. They are open JSON records: keys this program does not know are carried along
// unchanged and written back, and key order is the order in which keys were first set.

export type JsonValue = null | boolean | number | string | JsonValue[] | JsonObject;
export interface JsonObject {
  [key: string]: JsonValue | undefined;
}

/** Canvas coordinates (pixels at zoom 1, y grows downward). */
export interface XY extends JsonObject {
  x: number;
  y: number;
}

export interface Size extends JsonObject {
  width: number;
  height: number;
}

export interface NodeData extends JsonObject {
  label?: string;
  color?: string;
  borderColor?: string;
  description?: string;
  borderStyle?: string;
  condition?: string;
  yesLabel?: string;
  noLabel?: string;
}

/** `style` written for non-decision nodes on colour changes; it records the fill, drawing ignores it. */
export interface NodeStyle extends JsonObject {
  background?: string;
  color?: string;
  border?: string;
}

export interface FlowNode extends JsonObject {
  id: string;
  /** `input` Start, `output` End, `condition` decision; absent, `default` or anything else: process step. */
  type?: string;
  /**
   * Always present on nodes this editor made. A node read from a file may lack it or hold a non-record;
   * read it through `nodeData()`.
   */
  data?: NodeData;
  position: XY;
  style?: NodeStyle;
  measured?: Size;
  selected?: boolean;
  dragging?: boolean;
}

export interface EdgeData extends JsonObject {
  /** Absent means `open-arrow`; an unrecognised value draws no marker. */
  markerType?: string;
  /** Absent or unrecognised means `solid`. */
  lineStyle?: string;
}

export interface FlowEdge extends JsonObject {
  id: string;
  source: string;
  target: string;
  /** Absent, null or empty: the node's point without id. */
  sourceHandle?: string | null;
  targetHandle?: string | null;
  /** Absent is drawn as `editable`; `default`, `smoothstep`, `step`, `straight` are the plain kinds. */
  type?: string;
  data?: EdgeData;
  label?: string;
  animated?: boolean;
  /** Absent counts as true. */
  reconnectable?: boolean;
  selected?: boolean;
  style?: JsonObject;
}

export type NodeList = readonly FlowNode[];
export type EdgeList = readonly FlowEdge[];

/** One entry of a node change set reported by the canvas. */
export type NodeChange =
  | { type: 'select'; id: string; selected: boolean }
  | { type: 'position'; id: string; position?: { x: number; y: number }; dragging?: boolean }
  | { type: 'dimensions'; id: string; dimensions?: { width: number; height: number } }
  | { type: 'remove'; id: string };

/** One entry of an edge change set reported by the canvas. */
export type EdgeChange = { type: 'select'; id: string; selected: boolean } | { type: 'remove'; id: string };

/**
 * A finished connection gesture or a moved connection end. The outgoing end is always `source`.
 * A newly drawn connection may carry `type`, `reconnectable` and `data` in front; they are ignored.
 */
export interface NewConnection {
  source: string;
  sourceHandle: string | null;
  target: string;
  targetHandle: string | null;
  type?: string;
  reconnectable?: boolean;
  data?: EdgeData;
}

export interface Selection {
  type: 'node' | 'edge';
  id: string;
}

// The values each view setting can take, once: the types, the settings check and the panel's controls
// all derive from these.
export const BG_VARIANTS = ['dots', 'lines', 'cross', 'none'] as const;
export type BgVariant = (typeof BG_VARIANTS)[number];
export const HANDLE_STYLES = ['solid-black', 'hollow-black', 'light-gray'] as const;
export type HandleStyle = (typeof HANDLE_STYLES)[number];
export const LANGUAGES = ['en', 'zh'] as const;
/** The editor's colours: the desktop's preference, or always light, or always dark. */
export const THEMES = ['system', 'light', 'dark'] as const;
export type Theme = (typeof THEMES)[number];
export type Language = (typeof LANGUAGES)[number];
/** Bitmap pixels per picture pixel of an exported PNG. */
export const PNG_SCALES = [1, 2, 3] as const;
export type PngScale = (typeof PNG_SCALES)[number];

export interface SliderRange {
  min: number;
  max: number;
  step: number;
}
export const BG_GAP_RANGE: Readonly<SliderRange> = Object.freeze({ min: 10, max: 60, step: 5 });
export const BG_SIZE_RANGE: Readonly<SliderRange> = Object.freeze({ min: 0.5, max: 3, step: 0.5 });

/** The persisted view and picture settings, in the order they are read at start-up. */
export interface EditorSettings {
  bgVariant: BgVariant;
  /** Within `BG_GAP_RANGE`. */
  bgGap: number;
  /** Within `BG_SIZE_RANGE`. */
  bgSize: number;
  handleStyle: HandleStyle;
  language: Language;
  pngScale: PngScale;
  /** Exported pictures without the white page under the chart. */
  transparentBackground: boolean;
  theme: Theme;
}

export const DEFAULT_SETTINGS: Readonly<EditorSettings> = Object.freeze({
  bgVariant: 'dots',
  bgGap: 20,
  bgSize: 1,
  handleStyle: 'solid-black',
  language: 'en',
  pngScale: 3,
  transparentBackground: false,
  theme: 'system',
});

export function isRecord(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The node's data record, or an empty one when a loaded node has none (or not a record). */
export function nodeData(node: FlowNode): NodeData {
  const data: unknown = node.data;
  return isRecord(data) ? (data as NodeData) : {};
}

/** The connection's data record, or an empty one when it has none. */
export function edgeData(edge: FlowEdge): EdgeData {
  const data: unknown = edge.data;
  return isRecord(data) ? (data as EdgeData) : {};
}

/** A handle id, with absent, null and empty all meaning "the point without id". */
export function handleIdKey(handle: unknown): string {
  return typeof handle === 'string' ? handle : '';
}
