// What every node kind and connection kind module provides. The canvas, the layout request, the export
// and the properties panel ask these modules, through the lists in `./index`, instead of testing types.
import type { FunctionComponent } from 'react';
import type { EdgeProps, NodeProps } from '@xyflow/react';
import type { NodeDefaults } from '../model/diagram';
import type { KeyChord } from '../model/keyChord';
import type { FlowEdge, FlowNode, NodeData } from '../model/records';
import type { Point, RouteGeometry, Side } from '../drawing/geometry';
import type { HandleDef } from '../drawing/handles';
import type { TextEnv } from '../drawing/textLayout';
import type { Box } from '../drawing/viewport';

/** A text of the interface in both languages. */
export interface KindTexts {
  en: string;
  zh: string;
}

export interface Size {
  width: number;
  height: number;
}

/** A node as the export draws it: its box in canvas coordinates. */
export interface NodeBox extends Size {
  node: FlowNode;
  x: number;
  y: number;
}

/**
 * How the editor creates a node of a kind: the name its commands use, the new node's defaults, and the
 * texts, icon and colours of its toolbar button or Shapes entry and of its "New … Here" menu entry.
 */
export interface NodeCreation extends NodeDefaults {
  name: string;
  /** The button's caption and tooltip. */
  caption: KindTexts;
  /** The canvas menu's entry. */
  here: KindTexts;
  icon: FunctionComponent;
  /** The new node's size before it is measured, for placing it. */
  size: Size;
  /** A button of its own in the creation card, or an entry of the Shapes drop-down. */
  place: 'button' | 'shapes';
  /** The button's colour and its colour under the pointer. */
  colour: { rest: string; hover: string };
  /** The key that creates one; its handler and its text in tooltips both come from it. */
  key?: KeyChord;
}

/** The outline's point in the middle of one side, relative to the node's box (handles sit 4 px beyond it). */
export type OutlineAnchor = (side: Side, width: number, height: number) => Point;

export interface NodeKindModule<T extends string = string> {
  /** The record's `type`; a kind without one in a file is written without it (process step: `default`). */
  type: T;
  /** What a new node of this kind starts with (toolbar, canvas menu); absent for a kind the editor does not create. */
  creation?: NodeCreation;
  /** The text shown when the label is empty or missing. */
  fallbackText: string;
  /** The outline the properties panel names for this kind, and its name there. */
  shape: string;
  shapeCaption: KindTexts;
  /** False when choosing its outline in the properties panel switches to another kind of that outline. */
  shapeTarget?: boolean;
  /** Where the outline meets each side's middle; absent: the box's side middles. */
  anchor?: OutlineAnchor;
  /**
   * The data a node keeps when it is switched to this kind (the panel's shape choice); absent: unchanged.
   * A colour change records the fill in `style` unless `keepsStyle` is false.
   */
  adopt?(data: NodeData): NodeData;
  keepsStyle?: boolean;
  /** Handles in drawing order; later ones lie on top. */
  handles: readonly HandleDef[];
  component: FunctionComponent<NodeProps>;
  /** The size the layout engine places the node with, from its last measured size. */
  layoutSize(measured: { width?: unknown; height?: unknown } | undefined): Size;
  /** The node's box in the export, as the canvas draws it. */
  exportSize(node: FlowNode, env: TextEnv): Size;
  /** The node in the export; `handles` is the drawing of its handles in use. */
  drawSvg(box: NodeBox, handles: string, env: TextEnv): string;
}

/** The record's `type` of each connection drawing; a missing type is `editable`, an unknown one `default`. */
export type EdgeType = 'editable' | 'default' | 'simplebezier' | 'straight' | 'step' | 'smoothstep';

export interface EdgeEnd {
  point: Point;
  side: Side;
}

export interface EdgeKindModule {
  type: EdgeType;
  component: FunctionComponent<EdgeProps>;
  /** The line between two ends and its label point. */
  route(source: Point, sourceSide: Side, target: Point, targetSide: Side): RouteGeometry;
  /**
   * The connection in the export: the line (with markers and any label drawn with it) and what goes in the
   * labels layer above the nodes, and the box both cover (line, markers, label) for the picture's bounds.
   */
  drawSvg(
    edge: FlowEdge,
    source: EdgeEnd,
    target: EdgeEnd,
    env: TextEnv,
  ): { line: string; overlay: string; bounds?: Box };
}
