// What every node kind and connection kind module provides. The canvas, the layout request, the export
// and the properties panel ask these modules, through the lists in `./index`, instead of testing types.
import type { FunctionComponent } from 'react';
import type { EdgeProps, NodeProps } from '@xyflow/react';
import type { NodeDefaults } from '../model/diagram';
import type { FlowEdge, FlowNode } from '../model/records';
import type { Point, RouteGeometry, Side } from '../canvas/geometry';
import type { HandleDef } from '../canvas/handles';
import type { TextEnv } from '../layout_export/textLayout';
import type { Box } from '../canvas/viewport';

/** The node record's `type` each kind is written as; anything else is drawn as a process step. */
export type NodeType = 'default' | 'input' | 'output' | 'condition';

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

/** How the editor creates a node of a kind: the name its commands use, and the new node's defaults. */
export interface NodeCreation extends NodeDefaults {
  name: string;
}

export interface NodeKindModule {
  type: NodeType;
  /** What a new node of this kind starts with (toolbar, canvas menu); absent for a kind the editor does not create. */
  creation?: NodeCreation;
  /** The text shown when the label is empty or missing. */
  fallbackText: string;
  /** The outline the properties panel names for this kind. */
  shape: 'rectangle' | 'diamond';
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
