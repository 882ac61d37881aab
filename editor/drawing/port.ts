// What the canvas needs from the editor, and what it offers back. The shell implements the port over its
// state; the canvas imports nothing of the shell.
import { createContext, createElement, useContext, useSyncExternalStore, type ReactNode } from 'react';
import type { EdgeChange, EdgeList, EditorSettings, NewConnection, NodeChange, NodeList } from '../model/records';
import type { TextEnv } from './textLayout';
import type { LabelEditRequests } from './labelEditRequests';
import type { Viewport } from './viewport';

export type { Viewport } from './viewport';

/** What the canvas offers once it is ready; layout and export move the view through it. */
export interface CanvasViewHandle {
  /** Fits the chart into the canvas clear of its overlays; with `unlessInView`, only when none of it shows. */
  fitView(options?: { padding?: number; duration?: number; unlessInView?: boolean }): void | Promise<unknown>;
  getViewport(): Viewport;
  setViewport(viewport: Viewport, options?: { duration?: number }): void | Promise<unknown>;
  /** The canvas's root element (its size is the visible area), when it is mounted. */
  getElement?(): HTMLElement | null;
  /** One step in or out, as the zoom controls' buttons take it. */
  zoomIn?(): void | Promise<unknown>;
  zoomOut?(): void | Promise<unknown>;
  zoomTo?(zoom: number): void | Promise<unknown>;
}

/** Holds the view handle of the mounted canvas (no state of the document: it is not in any snapshot). */
export class ViewHandleSlot {
  private handle: CanvasViewHandle | null = null;

  get(): CanvasViewHandle | null {
    return this.handle;
  }

  set(handle: CanvasViewHandle | null): void {
    this.handle = handle;
  }
}

/** The editor operations the canvas reports its gestures to, and the state it draws. */
export interface CanvasPort {
  subscribe(listener: () => void): () => void;
  nodes(): NodeList;
  edges(): EdgeList;
  settings(): Readonly<EditorSettings>;
  applyNodeChangeSet(changes: readonly NodeChange[]): void;
  applyEdgeChangeSet(changes: readonly EdgeChange[]): void;
  connect(conn: NewConnection): void;
  reconnect(oldEdge: { id: string }, conn: NewConnection): void;
  selectionChanged(nodes: readonly { id: string }[], edges: readonly { id: string }[]): void;
  /** A finished in-place label edit (also an unchanged one): one step of its own. */
  commitNodeLabel(id: string, label: string): void;
  commitEdgeLabel(id: string, label: string): void;
  /** The mounted canvas's view operations, or null once it goes. */
  setViewHandle(handle: CanvasViewHandle | null): void;
  /** The text metrics the export measures with, so shapes break their text on the same lines. */
  textMetrics(): TextEnv;
  /** An interface text (tooltips, accessible names) in the current language. */
  uiText(key: CanvasTextKey): string;
  /** Requests to open a label editor by key, which label components watch. */
  labelEdits(): LabelEditRequests;
  /** Where the pointer is over the drawing (canvas coordinates), or null once it leaves it (paste goes there). */
  pointerAt?(point: { x: number; y: number } | null): void;
  /**
   * What takes at once the part of the drawing still being handed to the canvas (and the sizes that
   * part gives its records), called before the editor reads or edits its lists; null once the canvas goes.
   */
  setBacklog?(finish: (() => void) | null): void;
}

/** The canvas's own interface texts, looked up through the port. */
export type CanvasTextKey =
  | 'zoomIn'
  | 'zoomOut'
  | 'fitView'
  | 'toggleInteractivity'
  | 'zoomControls'
  | 'zoomReset'
  | 'miniMap'
  | 'handle'
  | 'nodeHelp'
  | 'nodeHelpLocked'
  | 'edgeHelp'
  | 'nodeMoved';

/** Applies selection change sets through the editor's lists; empty sets are not reported. */
export function applySelectionChanges(
  port: Pick<CanvasPort, 'applyNodeChangeSet' | 'applyEdgeChangeSet'>,
  changes: { nodes: readonly NodeChange[]; edges: readonly EdgeChange[] },
): void {
  if (changes.nodes.length > 0) port.applyNodeChangeSet(changes.nodes);
  if (changes.edges.length > 0) port.applyEdgeChangeSet(changes.edges);
}

const CanvasPortContext = createContext<CanvasPort | null>(null);

export function CanvasPortProvider({ port, children }: { port: CanvasPort; children?: ReactNode }) {
  return createElement(CanvasPortContext.Provider, { value: port }, children);
}

export function useCanvasPort(): CanvasPort {
  const port = useContext(CanvasPortContext);
  if (!port) throw new Error('useCanvasPort needs a CanvasPortProvider');
  return port;
}

/** A value the port reads; the reader must return values the port keeps (not new objects). */
export function useCanvasValue<T>(read: (port: CanvasPort) => T): T {
  const port = useCanvasPort();
  const get = () => read(port);
  return useSyncExternalStore(port.subscribe, get, get);
}
