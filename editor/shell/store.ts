// The editor state: one EditorStore per window owns the diagram and everything the page shows about it.
//
// API (all edits go through these; the lists are never changed in place):
//   getSnapshot(), subscribe(listener)          for useSyncExternalStore; the snapshot object is replaced on
//                                               every change, lists keep their identity until replaced
//   applyNodeChangeSet(changes), applyEdgeChangeSet(changes)   canvas change reports
//   connect(conn), reconnect(oldEdge, conn), selectionChanged(nodes, edges)
//   addStartNode(), addProcessNode(), addEndNode()
//   updateNode(id, patch, type?), updateEdge(id, patch)
//   copyNode() → boolean, pasteNode() → boolean  (whether anything was done)
//   replaceLists(nodes, edges)                  a counted change (automatic layout)
//   setSettings(partial), loadSettings()        view settings, persisted in IndexedDB
//   setSidePanelOpen(open), setShowWatermark(on), setViewHandle(handle | null), showStatus(text | null)
//   saveDocument(), saveDocumentAs(), openDocument()   the document lifecycle (autoSaveTick() for tests)
//   uiText(key)                                 a text in the current language
//   start(), dispose()                          title at start and the periodic save
// React: EditorProvider({ store }), useEditorStore(), useEditorSnapshot(selector?), useUiText().
// The keyboard shortcuts and the label-update notifications are wired in windowListeners.ts.
import { createContext, createElement, useCallback, useContext, useSyncExternalStore, type ReactNode } from 'react';
import {
  applyEdgeChanges,
  applyNodeChanges,
  connect,
  copyNode,
  createNode,
  pasteNode,
  reconnect,
  selectionFromFlags,
  selectionOf,
  updateEdge,
  updateNode,
  type NodeKind,
} from '../model/diagram';
import { DocumentLifecycle, windowTitle, type Clock, type DocumentHost, type DocumentState } from '../model/lifecycle';
import {
  DEFAULT_SETTINGS,
  type EdgeChange,
  type EdgeList,
  type EditorSettings,
  type FlowEdge,
  type FlowNode,
  type NewConnection,
  type NodeChange,
  type NodeData,
  type NodeList,
  type Selection,
} from '../model/records';
import { FIRST_NODE_NUMBER, sampleEdges, sampleNodes } from '../model/sample';
import { documentHost, setWindowTitle } from './hostCommands';
import { indexedDbBackend, loadSettings, SETTING_KEYS, settingOrDefault, type SettingKey, type SettingsBackend } from './settings';
import { openFailText, uiText, type UiKey } from './strings';

export interface Viewport {
  x: number;
  y: number;
  zoom: number;
}

/** What the canvas offers once it is ready; layout and export move the view through it. */
export interface CanvasViewHandle {
  fitView(options?: { padding?: number; duration?: number }): void | Promise<unknown>;
  getViewport(): Viewport;
  setViewport(viewport: Viewport, options?: { duration?: number }): void | Promise<unknown>;
  /** The canvas's root element (its size is the visible area), when it is mounted. */
  getElement?(): HTMLElement | null;
}

export interface EditorSnapshot {
  readonly nodes: NodeList;
  readonly edges: EdgeList;
  readonly selection: Selection | null;
  readonly nodeCounter: number;
  readonly clipboardNode: FlowNode | null;
  readonly currentPath: string | null;
  readonly unsaved: boolean;
  readonly statusMessage: string | null;
  /** HH:MM:SS of the last successful write; cleared by Open. */
  readonly lastSaveTime: string | null;
  readonly settings: Readonly<EditorSettings>;
  readonly sidePanelOpen: boolean;
  readonly showWatermark: boolean;
  readonly viewHandle: CanvasViewHandle | null;
}

export interface EditorStoreDeps {
  host?: DocumentHost;
  clock?: Clock;
  random?: () => number;
  alert?: (text: string) => void;
  /** One diagnostic console line: the prefix, then the error. */
  log?: (prefix: string, error: unknown) => void;
  setTitle?: (text: string) => void;
  settings?: SettingsBackend;
}

const realClock: Clock = {
  now: () => new Date(),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
};

export function initialSnapshot(): EditorSnapshot {
  return {
    nodes: sampleNodes(),
    edges: sampleEdges(),
    selection: null,
    nodeCounter: FIRST_NODE_NUMBER,
    clipboardNode: null,
    currentPath: null,
    unsaved: false,
    statusMessage: null,
    lastSaveTime: null,
    settings: { ...DEFAULT_SETTINGS },
    sidePanelOpen: true,
    showWatermark: true,
    viewHandle: null,
  };
}

export class EditorStore {
  private snapshot: EditorSnapshot = initialSnapshot();
  private readonly listeners = new Set<() => void>();
  private readonly lifecycle: DocumentLifecycle;
  private readonly random: () => number;
  private readonly setTitle: (text: string) => void;
  private readonly settingsBackend: SettingsBackend;
  /** Settings the user changed before the stored ones arrived; the stored values do not override them. */
  private readonly changedBeforeLoad = new Set<SettingKey>();
  private settingsLoaded = false;
  /** Counts successful Opens. */
  private generation = 0;

  constructor(deps: EditorStoreDeps = {}) {
    this.random = deps.random ?? Math.random;
    this.setTitle = deps.setTitle ?? setWindowTitle;
    this.settingsBackend = deps.settings ?? indexedDbBackend();
    const alert = deps.alert ?? ((text: string) => window.alert(text));
    const log = deps.log ?? ((prefix: string, error: unknown) => console.error(prefix, error));
    const state: DocumentState = {
      lists: () => ({ nodes: this.snapshot.nodes, edges: this.snapshot.edges, generation: this.generation }),
      currentPath: () => this.snapshot.currentPath,
      unsaved: () => this.snapshot.unsaved,
      saved: (path, written, time, status) => {
        const s = this.snapshot;
        const unchanged = s.nodes === written.nodes && s.edges === written.edges;
        if (written.generation !== this.generation) {
          // A file was opened while this write ran: the write belongs to the old document, so it must
          // not retitle the new one or mark it saved.
          if (status !== null) this.update({ statusMessage: status });
          return;
        }
        if (status === null) {
          // The periodic save never moves the document; a Save As may have done so meanwhile.
          if (path !== s.currentPath) return;
          this.update({ unsaved: unchanged ? false : s.unsaved, lastSaveTime: time });
          return;
        }
        this.update({
          currentPath: path,
          // Edits made while the write was under way were not written; they stay unsaved.
          unsaved: unchanged ? false : s.unsaved,
          lastSaveTime: time,
          statusMessage: status,
        });
      },
      opened: (path, nodes, edges) => {
        const s = this.snapshot;
        this.generation++;
        const nextNodes = nodes ?? s.nodes;
        const nextEdges = edges ?? s.edges;
        this.update({
          nodes: nextNodes,
          edges: nextEdges,
          selection: selectionFromFlags(nextNodes, nextEdges),
          currentPath: path,
          unsaved: false,
          lastSaveTime: null,
        });
      },
    };
    this.lifecycle = new DocumentLifecycle(state, {
      host: deps.host ?? documentHost,
      clock: deps.clock ?? realClock,
      alert,
      log,
      showStatus: (text) => this.update({ statusMessage: text }),
      texts: {
        saveSuccess: () => this.uiText('saveSuccess'),
        saveFail: () => this.uiText('saveFail'),
        openFail: (problem) => openFailText(this.snapshot.settings.language, problem),
        autosaveFail: () => this.uiText('autosaveFail'),
      },
    });
  }

  // --- subscription -------------------------------------------------------------------------------

  getSnapshot = (): EditorSnapshot => this.snapshot;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Sets the title and starts the periodic save. */
  start(): void {
    this.setTitle(windowTitle(this.snapshot.currentPath));
    this.lifecycle.start();
  }

  dispose(): void {
    this.lifecycle.stop();
  }

  private update(patch: Partial<EditorSnapshot>): void {
    const prev = this.snapshot;
    const next: EditorSnapshot = { ...prev, ...patch };
    this.snapshot = next;
    const listsChanged = next.nodes !== prev.nodes || next.edges !== prev.edges;
    const pathChanged = next.currentPath !== prev.currentPath;
    if (pathChanged) this.setTitle(windowTitle(next.currentPath));
    if (listsChanged || pathChanged) this.lifecycle.restartTimer();
    for (const listener of [...this.listeners]) listener();
  }

  /** Replaces the lists as an edit: the document becomes unsaved. The same versions are no change. */
  private edit(nodes: NodeList, edges: EdgeList, patch: Partial<EditorSnapshot> = {}): void {
    const s = this.snapshot;
    if (nodes === s.nodes && edges === s.edges) {
      if (Object.keys(patch).length > 0) this.update(patch);
      return;
    }
    this.update({ ...patch, nodes, edges, unsaved: true });
  }

  // --- diagram operations ---------------------------------------------------------------------------

  applyNodeChangeSet(changes: readonly NodeChange[]): void {
    this.edit(applyNodeChanges(this.snapshot.nodes, changes), this.snapshot.edges);
  }

  applyEdgeChangeSet(changes: readonly EdgeChange[]): void {
    this.edit(this.snapshot.nodes, applyEdgeChanges(this.snapshot.edges, changes));
  }

  connect(conn: NewConnection): void {
    this.edit(this.snapshot.nodes, connect(this.snapshot.edges, conn));
  }

  reconnect(oldEdge: { id: string }, conn: NewConnection): void {
    this.edit(this.snapshot.nodes, reconnect(this.snapshot.edges, oldEdge, conn));
  }

  selectionChanged(nodes: readonly { id: string }[], edges: readonly { id: string }[]): void {
    const next = selectionOf(nodes, edges);
    const prev = this.snapshot.selection;
    if (prev?.type === next?.type && prev?.id === next?.id) return;
    this.update({ selection: next });
  }

  private add(kind: NodeKind): void {
    const s = this.snapshot;
    const made = createNode(s.nodes, s.nodeCounter, kind, this.random);
    this.edit(made.nodes, s.edges, { nodeCounter: made.nodeCounter });
  }

  addStartNode(): void {
    this.add('start');
  }

  addProcessNode(): void {
    this.add('process');
  }

  addEndNode(): void {
    this.add('end');
  }

  updateNode(id: string, patch: Partial<NodeData>, type?: string): void {
    this.edit(updateNode(this.snapshot.nodes, id, patch, type), this.snapshot.edges);
  }

  updateEdge(id: string, patch: Partial<FlowEdge>): void {
    this.edit(this.snapshot.nodes, updateEdge(this.snapshot.edges, id, patch));
  }

  /** Copies the selected node; false when the selection is not a node. */
  copyNode(): boolean {
    const copy = copyNode(this.snapshot.nodes, this.snapshot.selection);
    if (!copy) return false;
    this.update({ clipboardNode: copy });
    return true;
  }

  /** Pastes the clipboard node; false when the clipboard is empty. */
  pasteNode(): boolean {
    const s = this.snapshot;
    if (!s.clipboardNode) return false;
    const made = pasteNode(s.nodes, s.nodeCounter, s.clipboardNode);
    this.edit(made.nodes, s.edges, { nodeCounter: made.nodeCounter });
    return true;
  }

  /** Replaces both lists as one counted change (automatic layout). */
  replaceLists(nodes: NodeList, edges: EdgeList): void {
    this.edit(nodes, edges);
  }

  // --- view state ----------------------------------------------------------------------------------

  /** Changes view settings; each changed value is written to the store by itself. Invalid values are ignored. */
  setSettings(partial: Partial<EditorSettings>): void {
    const current = this.snapshot.settings;
    const next: EditorSettings = { ...current };
    const changed: SettingKey[] = [];
    for (const key of SETTING_KEYS) {
      if (!(key in partial)) continue;
      const value = partial[key];
      if (value === undefined || settingOrDefault(key, value) !== value || value === current[key]) continue;
      (next as unknown as Record<SettingKey, unknown>)[key] = value;
      changed.push(key);
    }
    if (changed.length === 0) return;
    if (!this.settingsLoaded) for (const key of changed) this.changedBeforeLoad.add(key);
    this.update({ settings: next });
    for (const key of changed) this.settingsBackend.write(key, next[key]);
  }

  /** Reads the five stored settings together, applies them in one change, then writes all five. */
  async loadSettings(): Promise<void> {
    const stored = await loadSettings(this.settingsBackend);
    this.settingsLoaded = true;
    const next: EditorSettings = { ...this.snapshot.settings };
    for (const key of SETTING_KEYS) {
      if (!this.changedBeforeLoad.has(key)) (next as unknown as Record<SettingKey, unknown>)[key] = stored[key];
    }
    const current = this.snapshot.settings;
    if (SETTING_KEYS.some((key) => next[key] !== current[key])) this.update({ settings: next });
    // Written only after the reads have answered, so a default never replaces a stored value.
    for (const key of SETTING_KEYS) this.settingsBackend.write(key, next[key]);
  }

  setSidePanelOpen(open: boolean): void {
    if (open !== this.snapshot.sidePanelOpen) this.update({ sidePanelOpen: open });
  }

  setShowWatermark(on: boolean): void {
    if (on !== this.snapshot.showWatermark) this.update({ showWatermark: on });
  }

  setViewHandle(handle: CanvasViewHandle | null): void {
    if (handle !== this.snapshot.viewHandle) this.update({ viewHandle: handle });
  }

  /** Sets or clears the status message; its 3-second life is kept by the component that shows it. */
  showStatus(text: string | null): void {
    if (text !== this.snapshot.statusMessage) this.update({ statusMessage: text });
  }

  uiText(key: UiKey | string): string {
    return uiText(this.snapshot.settings.language, key);
  }

  // --- document lifecycle ----------------------------------------------------------------------------

  saveDocument(): Promise<void> {
    return this.lifecycle.saveDocument();
  }

  saveDocumentAs(): Promise<void> {
    return this.lifecycle.saveDocumentAs();
  }

  openDocument(): Promise<void> {
    return this.lifecycle.openDocument();
  }

  /** One tick of the periodic save (the timer calls it; exposed for tests). */
  autoSaveTick(): Promise<void> {
    return this.lifecycle.tick();
  }

  // --- drawing failures ------------------------------------------------------------------------------

  /** The document as the canvas last drew it without error. */
  private drawn: Pick<EditorSnapshot, 'nodes' | 'edges' | 'currentPath' | 'unsaved' | 'lastSaveTime'> | null = null;

  /** The canvas has drawn the current lists. */
  markDrawn(): void {
    const { nodes, edges, currentPath, unsaved, lastSaveTime } = this.snapshot;
    this.drawn = { nodes, edges, currentPath, unsaved, lastSaveTime };
  }

  /**
   * Drawing the current lists failed: goes back to the document last drawn and returns what to tell the
   * user, as a failed Open does. Null when the lists last drawn are the current ones (the failure is not
   * the document's), so there is nothing to go back to; the lists then stay as they are.
   */
  drawingFailed(error: unknown): string | null {
    const s = this.snapshot;
    const back = this.drawn;
    if (!back || (back.nodes === s.nodes && back.edges === s.edges)) return null;
    this.generation++;
    this.update({ ...back, selection: selectionFromFlags(back.nodes, back.edges) });
    const reason = error instanceof Error ? error.message : String(error);
    return `${openFailText(s.settings.language, null)}\n${reason}`;
  }
}

const EditorContext = createContext<EditorStore | null>(null);

export function EditorProvider({ store, children }: { store: EditorStore; children?: ReactNode }) {
  return createElement(EditorContext.Provider, { value: store }, children);
}

export function useEditorStore(): EditorStore {
  const store = useContext(EditorContext);
  if (!store) throw new Error('useEditorStore needs an EditorProvider');
  return store;
}

/**
 * The snapshot, or the part a selector picks. The selector must return values kept in the snapshot
 * (not new objects), or React re-renders without end.
 */
export function useEditorSnapshot(): EditorSnapshot;
export function useEditorSnapshot<T>(selector: (snapshot: EditorSnapshot) => T): T;
export function useEditorSnapshot<T>(selector?: (snapshot: EditorSnapshot) => T): T | EditorSnapshot {
  const store = useEditorStore();
  const get = () => (selector ? selector(store.getSnapshot()) : store.getSnapshot());
  return useSyncExternalStore(store.subscribe, get, get);
}

/** `(key) => text` in the current language; re-renders when the language changes. */
export function useUiText(): (key: UiKey | string) => string {
  const language = useEditorSnapshot((s) => s.settings.language);
  return useCallback((key: UiKey | string) => uiText(language, key), [language]);
}
