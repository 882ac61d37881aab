// The canvas's port over the editor state.
import type { CanvasPort } from '../drawing/port';
import { pageTextEnv } from '../layout_export/pageView';
import type { TextEnv } from '../drawing/textLayout';
import type { EditorStore } from './store';
import { uiText } from './strings';

/** `makeText` is asked once, when a shape first needs the metrics (a node label may be drawn by then). */
export function canvasPortOf(store: EditorStore, makeText: () => TextEnv = pageTextEnv): CanvasPort {
  let text: TextEnv | null = null;
  return {
    subscribe: store.subscribe,
    nodes: () => store.getSnapshot().nodes,
    edges: () => store.getSnapshot().edges,
    settings: () => store.getSnapshot().settings,
    applyNodeChangeSet: (changes) => store.applyNodeChangeSet(changes),
    applyEdgeChangeSet: (changes) => store.applyEdgeChangeSet(changes),
    connect: (conn) => store.connect(conn),
    reconnect: (oldEdge, conn) => store.reconnect(oldEdge, conn),
    selectionChanged: (nodes, edges) => store.selectionChanged(nodes, edges),
    commitNodeLabel: (id, label) => store.updateNode(id, { label }, undefined, true),
    commitEdgeLabel: (id, label) => store.updateEdge(id, { label }, true),
    setViewHandle: (handle) => store.setViewHandle(handle),
    textMetrics: () => (text ??= makeText()),
    uiText: (key) => uiText(store.getSnapshot().settings.language, key),
    labelEdits: () => store.labelEdits(),
    pointerAt: (point) => store.setPointer(point),
    setBacklog: (finish) => store.setCanvasBacklog(finish),
  };
}
