// The editor state: one EditorStore per window owns the diagram and everything the page shows about it.
// It holds three parts and publishes them side by side as one snapshot: the document (store/documentPart.ts),
// the file session (store/fileSession.ts) and the preferences (preferences.ts). The rules around them have
// one owner each in store/ and the store composes them:
//   store/editHistory.ts     what is one undo step
//   store/revisions.ts       whether the document differs from what was last written ("*", periodic save)
//   store/fileSession.ts     Save, Save As, Open, the periodic save, the file changed on disk, Reload
//   store/unsavedWork.ts     the questions before closing and before New or Open replace the document
//   store/recoveryCopy.ts    the recovery copy: its timer, its writes and removal, the lasting status
//   store/startUp.ts         the first drawing, the recovery copy offered, the start-up file, a crash told
//   store/drawingRollback.ts the document last drawn, to go back to when drawing fails
// The diagram's edits, the clipboard and the React bindings are the store's own.
//
// API (all edits go through these; the lists are never changed in place):
//   getSnapshot(), subscribe(listener)          for useSyncExternalStore; the snapshot object is replaced on
//                                               every change, lists keep their identity until replaced
//   applyNodeChangeSet(changes), applyEdgeChangeSet(changes)   canvas change reports
//   connect(conn), reconnect(oldEdge, conn), selectionChanged(nodes, edges)
//   addNode(kind), addNodeAt(kind, point)      a new node, selected: near the view's centre, or centred on a point
//   addConnectedNode(kind, point, from)        a new node at a point, connected to where a drawn connection began
//   updateNode(id, patch, type?), updateEdge(id, patch), updateNodes(changes), updateEdges(changes)
//   copyNode() → boolean, pasteNode() → boolean  (whether anything was done)
//   copySelection(), pasteClipboard(), cutSelection(), duplicateSelection(), deleteSelection() → boolean,
//   selectAll(), selectItem(selection); canCopy(), canPaste(), canDelete()   (the editor commands')
//   replaceLists(nodes, edges)                  a counted change (automatic layout)
//   replaceListsInSlices(slices, nextFrame)     the same, a slice per frame (a large layout); settleSlices(),
//                                               setCanvasBacklog(finish) (the canvas's drawing handed in slices)
//   setSettings(partial), loadSettings()        view settings, persisted in IndexedDB
//   setSidePanelOpen(open), setShowWatermark(on), setViewHandle(handle | null), viewHandle(), showStatus(text | null)
//   saveDocument(), saveDocumentAs(), openDocument()   the document lifecycle (autoSaveTick() for tests)
//   undo(), redo(), sealHistory()               the undo history (sealHistory ends a typing step)
//   newDocument(), closeRequested(event), startUp()   unsaved-work questions, recovery copy, start-up file
//   uiText(key)                                 a text in the current language
//   start(), dispose()                          title at start and the periodic save
// React: EditorProvider({ store }), useEditorStore(), useEditorSnapshot(selector?), useUiText().
// The commands (keys, toolbar, menu) are in commands.ts; the window's listeners in windowListeners.ts.
import { createContext, createElement, useCallback, useContext, useSyncExternalStore, type ReactNode } from 'react';
import { dropRoutesOfMoved } from '../model/routes';
import {
  applyEdgeChanges,
  applyNodeChanges,
  connect,
  copyNode,
  createNodeAt,
  inPlaceChanges,
  pasteNode,
  reconnect,
  selectionFromFlags,
  selectionOf,
  updateEdge,
  updateNode,
} from '../model/diagram';
import { positionKeepingCentre } from '../kinds/resize';
import type { ListsSlice } from '../layout_export/autoLayout';
import type { TextEnv } from '../drawing/textLayout';
import { findHandle, keepsStyle, nodeCreation, nodeKindOf } from '../kinds';
import { newConnectionLabel } from '../kinds/condition/branches';
import { centredAt, freeSpot, pasteOffset, type Box, type Point } from '../model/placement';
import type { DocumentTextService } from '../model/documentTextService';
import { workerDocumentText } from './documentTextWorker';
import type { Lists } from '../model/history';
import { windowTitle, type Clock, type DocumentHost, type Fingerprint } from '../model/lifecycle';
import {
  copyGroup,
  deleteSelected,
  hasSelection,
  pasteGroup,
  selectAll,
  selectedNodes,
  selectItem,
  type NodeGroup,
} from '../model/selectionEdits';
import {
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
import { ViewHandleSlot, type CanvasViewHandle } from '../drawing/port';
import { appendImported } from '../interchange/merge';
import { importMermaid, importReportText, isMermaidPath, type Arrange } from './mermaidTransfer';
import { LabelEditRequests } from '../drawing/labelEditRequests';
import { selectionOrder } from './keyboardEdits';
import { documentHost, sessionHost, setWindowTitle, type SessionHost, type StartupState } from './hostCommands';
import { DOCUMENT_KEYS, type DocumentFields, type DocumentSnapshot } from './store/documentPart';
import { DrawingRollback, unwrittenOf } from './store/drawingRollback';
import { EditHistory, type Step } from './store/editHistory';
import { IdleTextFill } from './store/idleTextFill';
import {
  FILE_SESSION_KEYS,
  FileSession,
  initialFileSession,
  replacedSession,
  type FileSessionSnapshot,
} from './store/fileSession';
import { RecoveryCopies } from './store/recoveryCopy';
import { Revisions, type Unwritten } from './store/revisions';
import { firstDocument, startUp } from './store/startUp';
import { UnsavedWork } from './store/unsavedWork';
import { initialPreferences, Preferences, type PreferencesState } from './preferences';
import { indexedDbBackend, type SettingsBackend } from './settings';
import { openFailText, uiText, type UiKey } from './strings';

export type { CanvasViewHandle, Viewport } from '../drawing/port';
export { RECOVERY_DELAY_MS } from './store/recoveryCopy';
export { TYPING_PAUSE_MS } from './store/editHistory';

/** Where a connection being drawn started: its node, point and the point's role. */
export interface ConnectionEnd {
  nodeId: string;
  handleId: string | null;
  role: 'source' | 'target';
}

export type { DocumentSnapshot } from './store/documentPart';
export type { FileSessionSnapshot } from './store/fileSession';

/**
 * The three parts side by side; each field has one owner: the document (`documentPart.ts`, with what the
 * history and the last write say of it), the file session (`fileSession.ts`) and the preferences.
 */
export type EditorSnapshot = DocumentSnapshot & FileSessionSnapshot & PreferencesState;

/** A change of the document part and the file session part, applied together. */
type StatePatch = Partial<DocumentFields & FileSessionSnapshot>;

/** The fields of `patch` that `keys` names. */
function picked<T, K extends keyof T>(patch: Partial<T>, keys: readonly K[]): Partial<Pick<T, K>> {
  const out: Partial<Pick<T, K>> = {};
  for (const key of keys) if (key in patch) out[key] = patch[key];
  return out;
}

export interface EditorStoreDeps {
  host?: DocumentHost;
  clock?: Clock;
  alert?: (text: string) => void;
  /** One diagnostic console line: the prefix, then the error. */
  log?: (prefix: string, error: unknown) => void;
  setTitle?: (text: string) => void;
  settings?: SettingsBackend;
  /** Questions, closing, the recovery copy, the start-up state. */
  session?: SessionHost;
  /** Reads and builds document text (default: in a worker, or on this thread when none can run). */
  documentText?: DocumentTextService;
  /** The text metrics shapes size their text with (none: a relabelled node keeps its position). */
  textMetrics?: () => TextEnv;
  /** Start with an empty diagram instead of the sample (the window was started for a file). */
  blank?: boolean;
}

/** Stands in for the session commands when a test gives a document host alone. */
const absentSession: SessionHost = {
  questionDialog: () => Promise.reject('Command question_dialog not found'),
  closeWindow: () => Promise.reject('Command close_window not found'),
  writeRecovery: () => Promise.reject('Command write_recovery not found'),
  discardRecovery: () => Promise.reject('Command discard_recovery not found'),
  takeRecovery: () => Promise.reject('Command take_recovery not found'),
  startupState: () => Promise.reject('Command startup_state not found'),
};

function stillThere(selection: Selection | null, lists: Lists): Selection | null {
  if (!selection) return null;
  const list: readonly { id: string }[] = selection.type === 'node' ? lists.nodes : lists.edges;
  return list.some((r) => r.id === selection.id) ? selection : null;
}

/** Every record with its `selected` flag cleared (records not selected stay as they are). */
function deselected<R extends { selected?: boolean }>(list: readonly R[]): readonly R[] {
  return list.some((r) => r.selected === true)
    ? list.map((r) => (r.selected === true ? { ...r, selected: false } : r))
    : list;
}

/** A node's box: its measured size, or before it is measured the size a new node of its kind starts with. */
function boxOf(node: FlowNode): Box {
  const x = typeof node.position?.x === 'number' ? node.position.x : 0;
  const y = typeof node.position?.y === 'number' ? node.position.y : 0;
  const kind = nodeKindOf(node.type);
  const m = node.measured;
  const measured = typeof m?.width === 'number' && typeof m.height === 'number' && m.width > 0 && m.height > 0;
  return { x, y, ...(measured || !kind.creation ? kind.layoutSize(m) : kind.creation.size) };
}

/** The connection `connect` added last, labelled with its decision branch when it has none. */
function labelBranch(nodes: NodeList, before: EdgeList, after: EdgeList): EdgeList {
  if (after === before) return after;
  const edge = after[after.length - 1]!;
  const source = nodes.find((n) => n.id === edge.source);
  const label = newConnectionLabel(edge.label, source, edge.sourceHandle);
  if (label === undefined || label === edge.label) return after;
  return [...after.slice(0, -1), { ...edge, label }];
}

const realClock: Clock = {
  now: () => new Date(),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
};

const CLEAN = { hasEdits: false, unsaved: false, canUndo: false, canRedo: false } as const;

/** Whether the selection can be copied and deleted, for the lists and selection it was found for. */
interface SelectionFacts {
  nodes: NodeList;
  edges: EdgeList;
  selection: Selection | null;
  copy: boolean;
  remove: boolean;
}

export function initialSnapshot(): EditorSnapshot {
  return { ...firstDocument(), ...initialFileSession(), ...initialPreferences(), ...CLEAN };
}

/** How a change in slices measures its frames: the slices a frame takes follow what the last ones cost. */
export interface SlicePace {
  now(): number;
  /** Runs `fn` once the work a frame started has run (the canvas's redraw included). */
  afterWork(fn: () => void): void;
  /** The time a frame's slices and their redraw may take. */
  budgetMs: number;
}

export class EditorStore {
  /** The document part. */
  private document: DocumentFields;
  /** The file session part. */
  private file: FileSessionSnapshot;
  /** What components read: the three parts side by side, replaced on every change. */
  private snapshot: EditorSnapshot;
  private readonly listeners = new Set<() => void>();
  private readonly views = new ViewHandleSlot();
  private readonly labelEditRequests = new LabelEditRequests();
  /** The selected nodes in the order they were selected (which end a connection by key starts from). */
  private selectedOrder: string[] = [];
  private readonly setTitle: (text: string) => void;
  /** The preferences part: it owns the settings, the side panel and the watermark. */
  private readonly preferences: Preferences;
  private readonly clock: Clock;
  private readonly session: SessionHost;
  private readonly alert: (text: string) => void;
  private readonly log: (prefix: string, error: unknown) => void;
  private readonly documentText: DocumentTextService;
  private readonly history: EditHistory;
  private readonly revisions = new Revisions();
  private readonly files: FileSession;
  private readonly unsavedWork: UnsavedWork;
  private readonly recovery: RecoveryCopies;
  private readonly rollback = new DrawingRollback();
  private arranger: Arrange | null = null;
  /** Applies at once the slices of a change still waiting for their frames (see `replaceListsInSlices`). */
  private slicesLeft: (() => void) | null = null;
  private canvasBacklog: (() => void) | null = null;
  private readonly textFill = new IdleTextFill();
  private facts: SelectionFacts | null = null;

  constructor(deps: EditorStoreDeps = {}) {
    // One snapshot made of the parts themselves, so the lists keep their identity from the start.
    // A window started for a file never shows the sample first: nothing is drawn until the file is read.
    this.document = firstDocument(deps.blank);
    this.file = initialFileSession();
    this.textMetrics = deps.textMetrics;
    this.setTitle = deps.setTitle ?? setWindowTitle;
    this.preferences = new Preferences(deps.settings ?? indexedDbBackend(), () => this.update({}));
    this.snapshot = { ...this.document, ...this.file, ...this.preferences.state, ...CLEAN };
    this.alert = deps.alert ?? ((text: string) => window.alert(text));
    this.log = deps.log ?? ((prefix: string, error: unknown) => console.error(prefix, error));
    this.clock = deps.clock ?? realClock;
    this.session = deps.session ?? (deps.host ? absentSession : sessionHost);
    this.documentText = deps.documentText ?? workerDocumentText();
    this.history = new EditHistory(() => this.clock.now().getTime());
    const hasEdits = () => this.revisions.flags(this.history.presentId).hasEdits;
    const language = () => this.snapshot.settings.language;
    this.recovery = new RecoveryCopies({
      clock: this.clock,
      session: this.session,
      documentText: this.documentText,
      log: this.log,
      hasEdits,
      dragOpen: () => this.history.dragOpen(),
      content: () => {
        this.settleSlices();
        return { nodes: this.snapshot.nodes, edges: this.snapshot.edges, path: this.snapshot.currentPath };
      },
      fingerprint: () => this.file.fingerprint,
      problem: (reason) => {
        if (this.file.recoveryProblem !== reason) this.update({ recoveryProblem: reason });
      },
    });
    this.unsavedWork = new UnsavedWork({
      session: this.session,
      log: this.log,
      hasEdits,
      language,
      path: () => this.snapshot.currentPath,
      save: () => this.saveDocument(),
      giveUp: () => this.recovery.giveUp(),
      recoverySettled: () => this.recovery.settled(),
    });
    this.files = new FileSession({
      host: deps.host ?? documentHost,
      clock: this.clock,
      alert: this.alert,
      log: this.log,
      documentText: this.documentText,
      language,
      part: () => this.file,
      update: (patch) => this.update(patch),
      lists: () => {
        this.settleSlices();
        return {
          nodes: this.snapshot.nodes,
          edges: this.snapshot.edges,
          revision: this.revisions.now(this.history.presentId),
        };
      },
      wrote: (revision) => {
        if (!this.revisions.wrote(revision)) return false;
        this.history.markWritten(this.revisions.writtenStep());
        return true;
      },
      generation: () => this.revisions.documentGeneration,
      hasEdits,
      unsaved: () => this.revisions.flags(this.history.presentId).unsaved,
      savedClean: () => this.recovery.drop(),
      opened: (path, nodes, edges, fingerprint) => this.opened(path, nodes, edges, fingerprint),
      importFile: (path, text) => this.importFile(path, text),
      questions: this.unsavedWork,
      session: this.session,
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
    this.files.start();
  }

  /** Starts the document text worker ahead of the first Open or Save, which then do not wait for it to load. */
  warmDocumentText(): void {
    this.documentText.warm?.();
  }

  /** Whether a drag of nodes is under way (its moves are one step, still open). */
  dragOpen(): boolean {
    return this.history.dragOpen();
  }

  dispose(): void {
    this.files.stop();
    this.recovery.cancel();
    this.textFill.stop();
  }

  /** Applies a change to the document and file session parts and publishes the new snapshot. */
  private update(patch: StatePatch): void {
    const prev = this.snapshot;
    this.document = { ...this.document, ...picked(patch, DOCUMENT_KEYS) };
    this.file = { ...this.file, ...picked(patch, FILE_SESSION_KEYS) };
    const next: EditorSnapshot = {
      ...this.document,
      ...this.file,
      ...this.preferences.state,
      ...this.revisions.flags(this.history.presentId),
      canUndo: this.history.canUndo,
      canRedo: this.history.canRedo,
    };
    this.snapshot = next;
    // A move or a new size (a drag, every frame) leaves the selection, and its order, as it was.
    if (next.nodes !== prev.nodes && inPlaceChanges(prev.nodes, next.nodes)?.selects !== false) {
      this.selectedOrder = selectionOrder(this.selectedOrder, next.nodes);
    }
    const listsChanged = next.nodes !== prev.nodes || next.edges !== prev.edges;
    const pathChanged = next.currentPath !== prev.currentPath;
    if (pathChanged || next.hasEdits !== prev.hasEdits) {
      this.setTitle(`${next.hasEdits ? '*' : ''}${windowTitle(next.currentPath)}`);
    }
    if (listsChanged || pathChanged) this.files.postpone();
    // Not while a drag is open (its timer would be set again every frame); its release schedules it.
    if (listsChanged && this.history.dragOpen()) this.textFill.stop();
    else if (listsChanged) this.textFill.schedule(next.nodes, next.edges);
    if (prev.hasEdits && !next.hasEdits) {
      // Back to what is on disk: the copy would only offer what the file holds.
      this.recovery.cancel();
      this.recovery.drop();
    }
    for (const listener of [...this.listeners]) listener();
  }

  /**
   * Replaces the lists as an edit: a new revision of the document. The same versions are no change.
   * `step` says how the history takes it; null for selection and measurement, which are no step.
   */
  private edit(nodes: NodeList, edges: EdgeList, patch: StatePatch = {}, step: Step | null = {}): void {
    // A change still coming in slices is whole before an edit of the document lands on it. The edits
    // settle it themselves before they read the lists, so that what they build keeps every slice.
    if (step) this.settleSlices();
    const s = this.snapshot;
    if (nodes === s.nodes && edges === s.edges) {
      if (Object.keys(patch).length > 0) this.update(patch);
      return;
    }
    if (step) this.history.record({ nodes: s.nodes, edges: s.edges }, step);
    this.revisions.changed();
    this.update({ ...patch, nodes, edges });
    if (step) this.recovery.schedule();
  }

  /**
   * Another document replaces this one (Open, New, an import, a restored copy, a drawing rollback): a new
   * history, and `unwritten` says what it holds that its file does not.
   */
  private replaceDocument(unwritten: Unwritten, patch: StatePatch): void {
    this.revisions.replaced(unwritten);
    this.history.reset();
    this.history.markWritten(this.revisions.writtenStep());
    this.update(patch);
  }

  // --- diagram operations ---------------------------------------------------------------------------

  applyNodeChangeSet(changes: readonly NodeChange[]): void {
    // A move or removal lands on a change still coming in slices only once that is whole.
    if (changes.some((c) => c.type !== 'dimensions' && c.type !== 'select')) this.settleSlices();
    const s = this.snapshot;
    const step = this.history.nodeStep(changes, s.nodes);
    // A moved node's connections leave the route a layout gave them.
    this.edit(applyNodeChanges(s.nodes, changes), dropRoutesOfMoved(s.nodes, s.edges, changes), {}, step);
  }

  applyEdgeChangeSet(changes: readonly EdgeChange[]): void {
    this.settleSlices();
    const step = this.history.edgeStep(changes);
    this.edit(this.snapshot.nodes, applyEdgeChanges(this.snapshot.edges, changes), {}, step);
  }

  /** A drawn connection; one leaving a decision's left or right point is labelled with that branch. */
  connect(conn: NewConnection): void {
    this.settleSlices();
    const s = this.snapshot;
    this.edit(s.nodes, labelBranch(s.nodes, s.edges, connect(s.edges, conn)));
  }

  reconnect(oldEdge: { id: string }, conn: NewConnection): void {
    this.settleSlices();
    this.edit(this.snapshot.nodes, reconnect(this.snapshot.edges, oldEdge, conn));
  }

  selectionChanged(nodes: readonly { id: string }[], edges: readonly { id: string }[]): void {
    const next = selectionOf(nodes, edges);
    const prev = this.snapshot.selection;
    if (prev?.type === next?.type && prev?.id === next?.id) return;
    this.update({ selection: next });
  }

  /**
   * A new node of the kind named `kind` (see `nodeCreation`), selected alone: centred on the middle of the
   * visible canvas, moved on in grid steps until it overlaps no node.
   */
  addNode(kind: string): void {
    this.settleSlices();
    const creation = nodeCreation(kind);
    const at = freeSpot(this.viewCentre(), creation.size, this.nodeBoxes());
    this.placeNew(kind, at);
  }

  /** A new node of the kind named `kind`, centred on a canvas point (to the grid) and selected alone. */
  addNodeAt(kind: string, point: Point): void {
    this.settleSlices();
    this.placeNew(kind, centredAt(point, nodeCreation(kind).size));
  }

  /**
   * A connection dropped on the empty canvas, finished: a new node of the kind named `kind` centred on
   * `point`, selected, and connected to where the connection started (its first point of the other
   * role). One step. Nothing happens when the kind has no such point.
   */
  addConnectedNode(kind: string, point: Point, from: ConnectionEnd): void {
    this.settleSlices();
    const s = this.snapshot;
    const creation = nodeCreation(kind);
    const made = createNodeAt(s.nodes, s.nodeCounter, creation, centredAt(point, creation.size));
    const added = made.nodes[made.nodes.length - 1]!;
    const handle = findHandle(added.type, from.role === 'source' ? 'target' : 'source', null);
    if (!handle) return;
    const conn =
      from.role === 'source'
        ? { source: from.nodeId, sourceHandle: from.handleId, target: added.id, targetHandle: handle.id }
        : { source: added.id, sourceHandle: handle.id, target: from.nodeId, targetHandle: from.handleId };
    const nodes = [...deselected(s.nodes), { ...added, selected: true }];
    const before = deselected(s.edges);
    const edges = labelBranch(nodes, before, connect(before, conn));
    this.edit(nodes, edges, { nodeCounter: made.nodeCounter, selection: { type: 'node', id: added.id } });
  }

  private placeNew(kind: string, at: Point): void {
    const s = this.snapshot;
    const made = createNodeAt(s.nodes, s.nodeCounter, nodeCreation(kind), at);
    const added = made.nodes[made.nodes.length - 1]!;
    const nodes = [...deselected(s.nodes), { ...added, selected: true }];
    this.edit(nodes, deselected(s.edges), {
      nodeCounter: made.nodeCounter,
      selection: { type: 'node', id: added.id },
    });
  }

  /** The middle of the visible canvas in canvas coordinates; a fixed point while no canvas is mounted. */
  viewCentre(): Point {
    const view = this.views.get();
    const element = view?.getElement?.();
    if (!view || !element) return { x: 400, y: 300 };
    const { x, y, zoom } = view.getViewport();
    const rect = element.getBoundingClientRect();
    return { x: (rect.width / 2 - x) / zoom, y: (rect.height / 2 - y) / zoom };
  }

  /** Where the pointer is over the canvas (canvas coordinates), or null when it is elsewhere. */
  pointer: Point | null = null;

  setPointer(point: Point | null): void {
    this.pointer = point;
  }

  /** Every node's box, from its measured size or, before it is measured, the size its kind lays out with. */
  private nodeBoxes(): Box[] {
    return this.snapshot.nodes.map((node) => boxOf(node));
  }

  /**
   * A change from the properties panel: typing in one field is one step until the field loses focus
   * or the typing pauses; a shape switch is a step of its own. `single` makes it one step whatever
   * came before (a finished label edit on the canvas).
   */
  updateNode(id: string, patch: Partial<NodeData>, type?: string, single = false): void {
    this.settleSlices();
    const step = this.history.nodeEditStep(id, patch, type, single);
    let nodes: NodeList = updateNode(this.snapshot.nodes, id, patch, type, keepsStyle);
    // A new label resizes the shape about its centre, in the same step as the label.
    if ('label' in patch && type === undefined) nodes = this.keepCentre(this.snapshot.nodes, nodes, id);
    this.edit(nodes, this.snapshot.edges, {}, step);
  }

  private readonly textMetrics: (() => TextEnv) | undefined;
  private textEnv: TextEnv | null = null;

  private keepCentre(before: NodeList, after: NodeList, id: string): NodeList {
    const was = before.find((n) => n.id === id);
    const index = after.findIndex((n) => n.id === id);
    const now = after[index];
    if (!was || !now || was.data?.label === now.data?.label) return after;
    this.textEnv ??= this.textMetrics?.() ?? null;
    if (!this.textEnv) return after;
    const position = positionKeepingCentre(was, now, this.textEnv);
    if (position === now.position) return after;
    const out = after.slice();
    out[index] = { ...now, position };
    return out;
  }

  updateEdge(id: string, patch: Partial<FlowEdge>, single = false): void {
    this.settleSlices();
    const step = this.history.edgeEditStep(id, patch, single);
    this.edit(this.snapshot.nodes, updateEdge(this.snapshot.edges, id, patch), {}, step);
  }

  /** One change of the properties panel applied to several nodes at once: one step. */
  updateNodes(changes: readonly { id: string; patch: Partial<NodeData>; type?: string }[]): void {
    this.settleSlices();
    let nodes: NodeList = this.snapshot.nodes;
    for (const { id, patch, type } of changes) nodes = updateNode(nodes, id, patch, type, keepsStyle);
    this.edit(nodes, this.snapshot.edges, {}, { seal: true });
  }

  /** One change of the properties panel applied to several connections at once: one step. */
  updateEdges(changes: readonly { id: string; patch: Partial<FlowEdge> }[]): void {
    this.settleSlices();
    let edges: EdgeList = this.snapshot.edges;
    for (const { id, patch } of changes) edges = updateEdge(edges, id, patch);
    this.edit(this.snapshot.nodes, edges, {}, { seal: true });
  }

  /** Copies the selected node; false when the selection is not a node. */
  copyNode(): boolean {
    const copy = copyNode(this.snapshot.nodes, this.snapshot.selection);
    if (!copy) return false;
    this.update({ clipboardNode: copy, clipboardGroup: null });
    return true;
  }

  /**
   * Pastes the clipboard node, centred on `at` when given, otherwise where it was copied; 20 px on
   * while it would land exactly on a node. False when the clipboard is empty.
   */
  pasteNode(at?: Point): boolean {
    this.settleSlices();
    const s = this.snapshot;
    if (!s.clipboardNode) return false;
    const made = pasteNode(s.nodes, s.nodeCounter, s.clipboardNode, this.pasteOffset([s.clipboardNode], at));
    this.edit(made.nodes, s.edges, { nodeCounter: made.nodeCounter });
    return true;
  }

  private pasteOffset(copies: readonly FlowNode[], at: Point | undefined, start?: Point): Point {
    const corners = this.snapshot.nodes.map((n) => boxOf(n));
    return pasteOffset(copies.map(boxOf), at ?? null, corners, undefined, start);
  }

  /** Whether Copy (and Cut, Duplicate) has something to work on: one selected node, or several. */
  canCopy(): boolean {
    return this.selectionFacts().copy;
  }

  /**
   * What the selection allows, which the toolbar asks after every change: kept while the lists change
   * only in place without a change of selection (a drag, every frame), so no move looks at every record.
   */
  private selectionFacts(): SelectionFacts {
    const s = this.snapshot;
    const kept = this.facts;
    if (kept && kept.selection === s.selection && kept.edges === s.edges) {
      if (inPlaceChanges(kept.nodes, s.nodes)?.selects === false) {
        kept.nodes = s.nodes;
        return kept;
      }
    }
    const one = s.selection?.type === 'node' && s.nodes.some((n) => n.id === s.selection?.id);
    this.facts = {
      nodes: s.nodes,
      edges: s.edges,
      selection: s.selection,
      copy: one || selectedNodes(s.nodes).length >= 2,
      remove: hasSelection(s.nodes, s.edges),
    };
    return this.facts;
  }

  /** Copies several selected nodes with their connections, or else the one selected node. */
  copySelection(): boolean {
    const s = this.snapshot;
    const group = copyGroup(s.nodes, s.edges);
    if (!group) return this.copyNode();
    this.update({ clipboardGroup: group });
    return true;
  }

  /** Whether Paste has something to paste. */
  canPaste(): boolean {
    return this.snapshot.clipboardGroup !== null || this.snapshot.clipboardNode !== null;
  }

  /** Pastes what was copied last, centred on `at` when given (see `pasteNode`); false when nothing was copied. */
  pasteClipboard(at?: Point): boolean {
    this.settleSlices();
    const group = this.snapshot.clipboardGroup;
    if (!group) return this.pasteNode(at);
    this.pasteNodeGroup(group, this.pasteOffset(group.nodes, at));
    return true;
  }

  private pasteNodeGroup(group: NodeGroup, offset: Point): void {
    const s = this.snapshot;
    const made = pasteGroup(s.nodes, s.edges, s.nodeCounter, group, offset);
    this.edit(made.nodes, made.edges, {
      nodeCounter: made.nodeCounter,
      selection: selectionFromFlags(made.nodes, made.edges),
    });
  }

  /** Copies, then deletes what was copied; false when there was nothing to copy. */
  cutSelection(): boolean {
    this.settleSlices();
    if (!this.copySelection()) return false;
    return this.deleteSelection();
  }

  /** Copy and paste in one, leaving the clipboard as it was; false when nothing is selected to copy. */
  duplicateSelection(): boolean {
    this.settleSlices();
    const s = this.snapshot;
    const group = copyGroup(s.nodes, s.edges);
    // 40 px on, as always, and further while that spot holds a copy made before.
    const start = { x: 40, y: 40 };
    if (group) {
      this.pasteNodeGroup(group, this.pasteOffset(group.nodes, undefined, start));
      return true;
    }
    const single = copyNode(s.nodes, s.selection);
    if (!single) return false;
    const made = pasteNode(s.nodes, s.nodeCounter, single, this.pasteOffset([single], undefined, start));
    this.edit(made.nodes, s.edges, { nodeCounter: made.nodeCounter });
    return true;
  }

  canDelete(): boolean {
    return this.selectionFacts().remove;
  }

  /** Removes the selected nodes and connections and the connections of removed nodes. */
  deleteSelection(): boolean {
    this.settleSlices();
    const s = this.snapshot;
    if (!hasSelection(s.nodes, s.edges)) return false;
    const next = deleteSelected(s.nodes, s.edges);
    this.edit(next.nodes, next.edges, { selection: selectionFromFlags(next.nodes, next.edges) });
    return true;
  }

  /** Selects one node or connection alone, unless it is selected already (a menu opened on it). */
  selectItem(item: Selection): void {
    const s = this.snapshot;
    const next = selectItem(s.nodes, s.edges, item);
    // Selection alone: no step of the history.
    this.edit(next.nodes, next.edges, { selection: selectionFromFlags(next.nodes, next.edges) }, null);
  }

  /** Replaces the lists with ones that differ only in what is selected: no step of the history. */
  selectLists(nodes: NodeList, edges: EdgeList): void {
    this.edit(nodes, edges, { selection: selectionFromFlags(nodes, edges) }, null);
  }

  /** Selects every node and connection. */
  selectAll(): void {
    const s = this.snapshot;
    const next = selectAll(s.nodes, s.edges);
    // Selection alone: no step of the history.
    this.edit(next.nodes, next.edges, { selection: selectionFromFlags(next.nodes, next.edges) }, null);
  }

  // --- other formats ---------------------------------------------------------------------------------

  /** Places nodes that are not in the document yet (the layout engine, once the drawing services exist). */
  setArranger(arrange: Arrange | null): void {
    this.arranger = arrange;
  }

  private async importFile(path: string, text: string): Promise<boolean> {
    if (!isMermaidPath(path)) return false;
    const generation = this.revisions.documentGeneration;
    const imported = await importMermaid(text, this.arranger);
    // Another document came meanwhile; it stays.
    if (this.revisions.documentGeneration !== generation) return true;
    this.openImported(
      imported.nodes,
      imported.edges,
      importReportText(this.snapshot.settings.language, imported.report),
    );
    return true;
  }

  /**
   * Shows lists read from another format as a new untitled document. Nothing of it was ever saved, so it
   * holds edits until it is written as a document: Save asks for a name and never writes over the source.
   */
  openImported(nodes: FlowNode[], edges: FlowEdge[], status: string | null): void {
    this.recovery.giveUp();
    this.replaceDocument('edits', {
      nodes,
      edges,
      selection: null,
      nodeCounter: 1,
      ...replacedSession(null),
      statusMessage: status,
    });
    this.recovery.schedule();
    void this.views.get()?.fitView({ padding: 0.2 });
  }

  /** Adds lists read from pasted text beside the chart, selected, as one step. */
  pasteImported(nodes: readonly FlowNode[], edges: readonly FlowEdge[], status: string | null): void {
    this.settleSlices();
    const s = this.snapshot;
    const next = appendImported(s.nodes, s.edges, nodes, edges);
    this.edit(next.nodes, next.edges, {
      selection: selectionFromFlags(next.nodes, next.edges),
      statusMessage: status,
    });
    // What was added lies beside the chart, perhaps out of view.
    void this.views.get()?.fitView({ padding: 0.2 });
  }

  /** Counts replaced documents (Open, New, an import, a restore): a change across it is no edit. */
  documentGeneration(): number {
    return this.revisions.documentGeneration;
  }

  /** The selected nodes, in the order they were selected. */
  selectedNodeOrder(): readonly string[] {
    return this.selectedOrder;
  }

  /**
   * An edit made by key (growing the chart, connecting): both lists at once, one step of the history,
   * with the selection their flags give. `naming` is a node added with its label editor open: the label
   * committed next, with nothing else in between, joins this step.
   */
  applyKeyEdit(nodes: NodeList, edges: EdgeList, nodeCounter = this.snapshot.nodeCounter, naming?: string): void {
    this.edit(nodes, edges, { nodeCounter, selection: selectionFromFlags(nodes, edges) }, { seal: true });
    this.history.startNaming(naming);
  }

  /** Replaces both lists as one counted change (automatic layout). */
  replaceLists(nodes: NodeList, edges: EdgeList): void {
    this.edit(nodes, edges);
  }

  /**
   * A counted change applied a slice at a time, one slice per `nextFrame` (with `pace`, as many as the
   * frame before showed to fit in its budget, the canvas's redraw included), so the canvas redraws a part of
   * it per frame. Each slice is applied to the lists as they are then, and the change is one step of the
   * history. An edit, undo, redo, save, recovery copy or another sliced change meanwhile first applies
   * every slice left, so the change is never half in the document; a document opened or made new
   * meanwhile drops what was left. Resolves once the slices are applied or dropped.
   */
  replaceListsInSlices(
    slices: readonly ListsSlice[],
    nextFrame: (fn: () => void) => void,
    pace?: SlicePace,
  ): Promise<void> {
    this.settleSlices();
    const generation = this.revisions.documentGeneration;
    let next = 0;
    let perFrame = 1;
    let stepped = false;
    const applyOne = () => {
      const s = this.snapshot;
      const lists = slices[next++]!({ nodes: s.nodes, edges: s.edges });
      if (lists.nodes === s.nodes && lists.edges === s.edges) return;
      if (!stepped) {
        // The lists before the first slice that changes anything are the step's.
        stepped = true;
        this.history.record({ nodes: s.nodes, edges: s.edges }, {});
      }
      this.revisions.changed();
      this.update({ nodes: lists.nodes, edges: lists.edges });
    };
    return new Promise<void>((resolve) => {
      const finish = () => {
        if (this.slicesLeft === rest) this.slicesLeft = null;
        if (stepped) this.recovery.schedule();
        resolve();
      };
      const rest = () => {
        this.slicesLeft = null;
        if (this.revisions.documentGeneration === generation) while (next < slices.length) applyOne();
        finish();
      };
      const frame = () => {
        if (this.slicesLeft !== rest) return;
        if (this.revisions.documentGeneration !== generation) return finish();
        const start = pace?.now() ?? 0;
        for (let i = 0; i < perFrame && next < slices.length; i++) applyOne();
        if (pace && next < slices.length) {
          // What the frame's slices cost, the canvas's redraw of them included, sets the next frame's count.
          pace.afterWork(() => {
            const spent = Math.max(1, pace.now() - start);
            const fits = Math.floor((perFrame * pace.budgetMs) / spent);
            perFrame = Math.max(1, Math.min(perFrame * 2, fits));
          });
        }
        if (next < slices.length) nextFrame(frame);
        else finish();
      };
      this.slicesLeft = rest;
      frame();
    });
  }

  /**
   * Applies at once what is left of a change coming in slices, and has the canvas take at once what it
   * was still being handed (sizes a node takes when it is drawn included); a user's key or press calls it
   * first.
   */
  settleSlices(): void {
    this.slicesLeft?.();
    this.canvasBacklog?.();
  }

  /** The canvas's way to take at once what it is still being handed (see `settleSlices`). */
  setCanvasBacklog(finish: (() => void) | null): void {
    this.canvasBacklog = finish;
  }

  // --- history ---------------------------------------------------------------------------------------

  /** Goes one step back; the view, and the selection of items that still exist, stay. */
  undo(): boolean {
    this.settleSlices();
    return this.moveInHistory(this.history.undo(this.snapshot));
  }

  redo(): boolean {
    this.settleSlices();
    return this.moveInHistory(this.history.redo(this.snapshot));
  }

  /** Ends the step that typing in a field keeps open (the field lost focus). */
  sealHistory(): void {
    this.history.seal();
  }

  private moveInHistory(lists: Lists | null): boolean {
    if (!lists) return false;
    const selection = stillThere(this.snapshot.selection, lists);
    this.revisions.changed();
    this.update({ nodes: lists.nodes, edges: lists.edges, selection });
    this.recovery.schedule();
    return true;
  }

  // --- view state ----------------------------------------------------------------------------------

  /** Changes view settings; each changed value is written to the store by itself. Invalid values are ignored. */
  setSettings(partial: Partial<EditorSettings>): void {
    this.preferences.setSettings(partial);
  }

  /** Reads the five stored settings together, applies them in one change, then writes all five. */
  loadSettings(): Promise<void> {
    return this.preferences.loadSettings();
  }

  setSidePanelOpen(open: boolean): void {
    this.preferences.setSidePanelOpen(open);
  }

  setShowWatermark(on: boolean): void {
    this.preferences.setShowWatermark(on);
  }

  /** The mounted canvas's view operations; kept beside the state, not in it. */
  setViewHandle(handle: CanvasViewHandle | null): void {
    this.views.set(handle);
  }

  /** Requests to open a label editor by key (not part of the state: opening an editor changes nothing). */
  labelEdits(): LabelEditRequests {
    return this.labelEditRequests;
  }

  viewHandle(): CanvasViewHandle | null {
    return this.views.get();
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
    return this.files.save();
  }

  saveDocumentAs(): Promise<void> {
    return this.files.saveAs();
  }

  /** Asks about unsaved edits first; a cancelled question stops before the file dialog. */
  async openDocument(): Promise<void> {
    if (!(await this.unsavedWork.settle())) return;
    return this.files.open();
  }

  /** An Open succeeded: the document read replaces this one (a list the file did not hold stays). */
  private opened(
    path: string,
    nodes: FlowNode[] | undefined,
    edges: FlowEdge[] | undefined,
    fingerprint: Fingerprint | null,
  ): void {
    const s = this.snapshot;
    const nextNodes = nodes ?? s.nodes;
    const nextEdges = edges ?? s.edges;
    this.recovery.drop();
    this.replaceDocument('nothing', {
      nodes: nextNodes,
      edges: nextEdges,
      selection: selectionFromFlags(nextNodes, nextEdges),
      ...replacedSession(path, fingerprint),
    });
    // A document drawn where the view does not look would open to an empty-looking canvas.
    if (nodes) void this.views.get()?.fitView({ padding: 0.1, unlessInView: true });
  }

  /** An empty untitled document, after the question about unsaved edits. Keeps the node clipboard. */
  async newDocument(): Promise<void> {
    if (!(await this.unsavedWork.settle())) return;
    this.recovery.giveUp();
    this.replaceDocument('nothing', {
      nodes: [],
      edges: [],
      selection: null,
      nodeCounter: 1,
      ...replacedSession(null),
    });
  }

  /**
   * The host asks to close the window. With edits the close is held back at once (synchronously: the
   * host reads the answer when this returns) and the user is asked.
   */
  closeRequested(event: { preventDefault(): void }): void {
    this.unsavedWork.closeRequested(event);
  }

  /** Whether Reload has a file to read again. */
  canReload(): boolean {
    return this.files.canReload();
  }

  /**
   * Reads the document's file again. Edits are given up only after the user agrees; `silent` reloads
   * (the window got focus and nothing was edited) say so in the status alone.
   */
  reloadDocument(): Promise<boolean> {
    return this.files.reload();
  }

  /**
   * The window got focus: when the document's file changed on disk, a document without edits is read
   * again; one with edits keeps them, and the lasting status offers Reload.
   */
  windowFocused(): Promise<void> {
    return this.files.windowFocused();
  }

  /** One tick of the periodic save (the timer calls it; exposed for tests). */
  autoSaveTick(): Promise<void> {
    return this.files.tick();
  }

  // --- start-up ------------------------------------------------------------------------------------

  /**
   * Once at start, after the settings (for the language): offers the recovery copy, opens the file the
   * window was started for (unless a copy was restored), then tells about a crash.
   */
  startUp(given?: StartupState): Promise<void> {
    return startUp(
      {
        session: this.session,
        recovery: this.recovery,
        documentText: this.documentText,
        clock: this.clock,
        alert: this.alert,
        log: this.log,
        language: () => this.snapshot.settings.language,
        showStatus: (text) => this.update({ statusMessage: text }),
        openPath: (path) => this.files.openPath(path),
        // Nothing in this history was ever saved: the document holds edits until it is written.
        restored: (nodes, edges, path, fingerprint) =>
          this.replaceDocument('edits', {
            nodes,
            edges,
            selection: selectionFromFlags(nodes, edges),
            ...replacedSession(path, fingerprint),
          }),
        fitView: () => void this.views.get()?.fitView({ padding: 0.1 }),
      },
      given,
    );
  }

  // --- drawing failures ------------------------------------------------------------------------------

  /** The canvas has drawn the current lists. */
  markDrawn(): void {
    this.rollback.markDrawn(this.snapshot);
  }

  /**
   * Drawing the current lists failed: goes back to the document last drawn and returns what to tell the
   * user, as a failed Open does. Null when the lists last drawn are the current ones (the failure is not
   * the document's), so there is nothing to go back to; the lists then stay as they are.
   */
  drawingFailed(error: unknown): string | null {
    const s = this.snapshot;
    const back = this.rollback.failed(s);
    if (!back) return null;
    // The steps since then led to what cannot be drawn: the history starts again at the document drawn,
    // which keeps whether it held edits.
    this.replaceDocument(unwrittenOf(back), {
      nodes: back.nodes,
      edges: back.edges,
      currentPath: back.currentPath,
      lastSaveTime: back.lastSaveTime,
      fingerprint: back.fingerprint,
      diskChanged: back.diskChanged,
      selection: selectionFromFlags(back.nodes, back.edges),
    });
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
