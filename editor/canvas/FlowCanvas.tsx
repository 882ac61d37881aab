// The diagram canvas: draws the editor state's lists and reports every gesture back to it.
import '@xyflow/react/dist/base.css';
import './canvas.css';
import {
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type MouseEvent as ReactMouseEvent,
  type ReactNode,
} from 'react';
import { flushSync } from 'react-dom';
import {
  ReactFlow,
  ViewportPortal,
  ReactFlowProvider,
  useReactFlowStoreApi,
  useUpdateNodeInternals,
  type Connection,
  type EdgeChangeset,
  type FinalConnectionState,
  type NodeChangeset,
  type ReactFlowInstance,
} from '@xyflow/react';
import type { FlowEdge, FlowNode, NewConnection, NodeChange, Selection, XY } from '../model/records';
import { CanvasSharedContext } from '../drawing/canvasContext';
import { FitScheduler } from './fitScheduler';
import {
  applySelectionChanges,
  useCanvasPort,
  useCanvasValue,
  type CanvasTextKey,
  type CanvasViewHandle,
} from '../drawing/port';
import { CanvasBackground } from './CanvasBackground';
import { EDGE_COMPONENTS as EDGE_TYPES, NODE_COMPONENTS as NODE_TYPES } from '../kinds';
import { edgeNamer, nodeAccessibleName } from '../kinds/names';
import { canvasAriaConfig, canvasRegionName } from '../drawing/ariaTexts';
import {
  cachedMapper,
  namedRecords,
  sameEdgeEnds,
  sameNamedNodes,
  drawnEdge,
  drawnNode,
  edgeChangesFrom,
  mappedInPlace,
  nodeChangesFrom,
  type DrawnEdge,
  type DrawnNode,
  type MappedList,
} from './drawnRecords';
import { nearestHandle } from './dropTarget';
import { arrowSpread } from '../drawing/spread';
import { handleLook, usedHandles } from '../drawing/handles';
import { sizedAhead } from './sizesAhead';
import type { TextEnv } from '../drawing/textLayout';
import { HandOver } from './handOver';
import { PressGate } from './pressGate';
import { plainClickSelection, TOGGLE_SELECTION_KEYS } from '../drawing/selectionPolicy';
import { isTextField } from '../drawing/textField';
import { RubberBand } from './RubberBand';
import { OverviewMap } from './OverviewMap';
import { MAX_ZOOM, MIN_ZOOM, type Box } from '../drawing/viewport';
import { GuideBoxes, gridPosition, guidedPosition, type GuideLine } from './guides';

const SNAP_GRID: [number, number] = [20, 20];
const CONNECTION_LINE_STYLE = { stroke: '#10b981', strokeWidth: 2 };
const NEW_CONNECTION_OPTIONS = { type: 'editable', reconnectable: true, data: { markerType: 'open-arrow' } } as const;
const PRO_OPTIONS = { hideAttribution: true };
const ignoreError = () => undefined;

/** Whether two versions of a node record differ in nothing the canvas draws but their size. */
function sameButSize(a: FlowNode, b: FlowNode): boolean {
  return (
    a.id === b.id &&
    a.type === b.type &&
    a.data === b.data &&
    a.position === b.position &&
    a.selected === b.selected &&
    a.dragging === b.dragging
  );
}

/** The value kept from an earlier render while `same` holds between it and the new one. */
function useStableBy<T>(value: T, same: (kept: T, next: T) => boolean): T {
  const kept = useRef(value);
  if (kept.current !== value && !same(kept.current, value)) kept.current = value;
  return kept.current;
}

/** A node's size, handles and accessible name as given ahead, and the kind, text metrics and size they came from. */
interface KeptAhead {
  type: unknown;
  env: TextEnv;
  size: { width: number; height: number };
  ahead: ReturnType<typeof sizedAhead>;
  ariaLabel: string;
}

function sameSize(a: unknown, b: { width?: number; height?: number } | undefined): boolean {
  const size = a as { width?: unknown; height?: unknown } | undefined;
  return size?.width === b?.width && size?.height === b?.height;
}

/** The floating pieces over the canvas that a fit keeps the chart clear of. */
const FIT_OVERLAYS = '.plotmarch-toolbar, .plotmarch-zoom-controls, .plotmarch-minimap';

/** The overlays' boxes in the canvas element's pixels. */
function overlayBoxes(canvas: HTMLElement | null | undefined): Box[] {
  if (!canvas) return [];
  const origin = canvas.getBoundingClientRect();
  return [...document.querySelectorAll(FIT_OVERLAYS)].map((el) => {
    const r = el.getBoundingClientRect();
    return { x: r.left - origin.left, y: r.top - origin.top, width: r.width, height: r.height };
  });
}

/** The view operations the editor keeps; fits wait for the nodes to be measured. */
function useViewHandle(instance: ReactFlowInstance | null, handing: () => boolean): CanvasViewHandle | null {
  const { nodesStore, viewportStore, optionsStore } = useReactFlowStoreApi();
  return useMemo(() => {
    if (!instance) return null;
    // An animated move (a fit, a find's jump) goes straight from view to view. The library's default path
    // zooms far out on the way between distant views, which brings a large chart's every node into view,
    // and has it drawn, for a frame: a long stall in the middle of the animation.
    const setViewport: CanvasViewHandle['setViewport'] = (viewport, options) =>
      instance.setViewport(viewport, options?.duration ? { ...options, interpolate: 'linear' } : options);
    const fits = new FitScheduler({
      nextFrame: (fn) => void requestAnimationFrame(fn),
      items: () =>
        [...nodesStore.getState().nodeLookup.values()].map((n) => ({
          position: n.internals.positionAbsolute,
          measured: n.measured,
          hidden: n.hidden,
        })),
      size: () => viewportStore.getState(),
      setViewport,
      viewport: () => instance.getViewport(),
      overlays: () => overlayBoxes(optionsStore.getState().domNode),
      handing,
    });
    return {
      fitView: (options) => fits.fitView(options),
      getViewport: () => instance.getViewport(),
      setViewport,
      getElement: () => optionsStore.getState().domNode,
      zoomIn: () => instance.zoomIn(),
      zoomOut: () => instance.zoomOut(),
      zoomTo: (zoom) => instance.zoomTo(zoom),
    };
  }, [instance, nodesStore, viewportStore, optionsStore, handing]);
}

/**
 * Whether Shift is held. With it a drag on the empty canvas draws the selection box, while a Shift-click
 * on a node or connection still reaches it (and toggles it in the selection): the canvas library's own
 * selection key would start a box from a press anywhere, nodes included.
 */
function useShiftHeld(): boolean {
  const [held, setHeld] = useState(false);
  useEffect(() => {
    const key = (e: KeyboardEvent) => setHeld(e.shiftKey);
    const pointer = (e: PointerEvent) => setHeld(e.shiftKey);
    const release = () => setHeld(false);
    window.addEventListener('keydown', key, true);
    window.addEventListener('keyup', key, true);
    window.addEventListener('pointermove', pointer, { capture: true, passive: true });
    window.addEventListener('blur', release);
    return () => {
      window.removeEventListener('keydown', key, true);
      window.removeEventListener('keyup', key, true);
      window.removeEventListener('pointermove', pointer, true);
      window.removeEventListener('blur', release);
    };
  }, []);
  return held;
}

/** A right-click on the canvas: on a node or connection (`item`), or on the empty canvas (`item` null). */
export interface CanvasMenuRequest {
  item: Selection | null;
  clientX: number;
  clientY: number;
  /** The pointer's canvas position. */
  at: XY;
}

/** A connection dropped on the empty canvas: where it started, and where it was dropped. */
export interface ConnectionDropRequest {
  from: { nodeId: string; handleId: string | null; role: 'source' | 'target' };
  clientX: number;
  clientY: number;
  at: XY;
}

const DROP_TARGET_CLASS = 'pm-drop-target';

const DELETE_KEYS = ['Delete'];

function clientPoint(event: MouseEvent | TouchEvent): { x: number; y: number } | null {
  if ('clientX' in event) return { x: event.clientX, y: event.clientY };
  const touch = event.changedTouches[0];
  return touch ? { x: touch.clientX, y: touch.clientY } : null;
}

/** The node element under a window point, if any. */
function nodeElementAt(x: number, y: number): Element | null {
  return document.elementFromPoint(x, y)?.closest('.react-flow__node') ?? null;
}

/** What the editor hands the canvas besides its port: menus, the lock, and the overlay controls it draws. */
export interface FlowCanvasProps {
  onMenu?: (request: CanvasMenuRequest) => void;
  onConnectionDrop?: (request: ConnectionDropRequest) => void;
  /** While locked nothing on the canvas can be moved, connected or selected; the view still pans and zooms. */
  locked?: boolean;
  /** Controls drawn over the canvas, inside it (they may use the canvas library's view hooks). */
  controls?: ReactNode;
  /** The keys that delete the selection, which the canvas library answers itself (the editor declares them). */
  deleteKeys?: string[];
}

function Canvas({ onMenu, onConnectionDrop, locked = false, controls, deleteKeys = DELETE_KEYS }: FlowCanvasProps) {
  const store = useCanvasPort();
  const nodes = useCanvasValue((p) => p.nodes());
  const edges = useCanvasValue((p) => p.edges());
  const settings = useCanvasValue((p) => p.settings());
  const [instance, setInstance] = useState<ReactFlowInstance | null>(null);
  const shiftHeld = useShiftHeld();
  // One node dragged alone follows the alignment guides (the grid elsewhere); Alt turns them off.
  const guided = useRef<string | null>(null);
  const altHeld = useRef(false);
  const [guiding, setGuiding] = useState(false);
  const [dragOpen, setDragOpen] = useState(false);
  const [guideLines, setGuideLines] = useState<GuideLine[]>([]);
  useEffect(() => {
    const note = (e: PointerEvent | KeyboardEvent) => {
      altHeld.current = e.altKey;
    };
    window.addEventListener('pointermove', note, { capture: true, passive: true });
    window.addEventListener('keydown', note, true);
    window.addEventListener('keyup', note, true);
    return () => {
      window.removeEventListener('pointermove', note, true);
      window.removeEventListener('keydown', note, true);
      window.removeEventListener('keyup', note, true);
    };
  }, []);
  const onNodeDragStart = useCallback((_e: unknown, _node: unknown, dragged: { id: string }[]) => {
    guided.current = dragged.length === 1 ? dragged[0]!.id : null;
    setGuiding(guided.current !== null);
    setDragOpen(true);
  }, []);
  const onNodeDragStop = useCallback(() => {
    guided.current = null;
    setGuiding(false);
    setDragOpen(false);
    setGuideLines([]);
  }, []);
  const handOver = useRef(new HandOver<FlowNode, FlowEdge>()).current;
  const handing = useCallback(() => handOver.active(), [handOver]);
  const viewHandle = useViewHandle(instance, handing);

  // Each node and connection carries its name for assistive technologies, in the current language.
  const language = settings.language;
  // Each node comes with its size and handles: nothing waits to be drawn to be measured, and only the
  // nodes in view are drawn. A record without a size of its own gets the one it was drawn with.
  const handleSize = handleLook(settings.handleStyle).size;
  const fresh = useRef(new Map<string, { width: number; height: number }>()).current;
  // A record that then takes the size given ahead is drawn as before: the canvas library keeps the node.
  const handedOver = useRef(new Map<string, { record: FlowNode; drawn: DrawnNode }>()).current;
  // Records drawn before (in any language or handle style), or about to take the size they were drawn with.
  const seen = useRef(new WeakSet<FlowNode>()).current;
  // What a record's kind, data and size give (size, handles, name), by its data: a moved node is a new
  // record with the same data, and a drag or a layout makes them by the thousand. Names and handles follow
  // the language and the handle style: a new map for each.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the map is made anew when they change
  const byData = useMemo(() => new WeakMap<object, KeptAhead>(), [language, handleSize]);
  const keptFor = useCallback(
    (n: FlowNode): KeptAhead | undefined => {
      const data: unknown = n.data;
      const kept = typeof data === 'object' && data !== null ? byData.get(data) : undefined;
      return kept && kept.type === n.type && kept.env === store.textMetrics() && sameSize(n.measured, kept.size)
        ? kept
        : undefined;
    },
    [byData, store],
  );
  const toNode = useMemo(() => {
    return cachedMapper<FlowNode, DrawnNode>((n) => {
      seen.add(n);
      const before = handedOver.get(n.id);
      if (before && sameButSize(before.record, n) && sameSize(n.measured, before.drawn.measured)) return before.drawn;
      const env = store.textMetrics();
      const data: unknown = n.data;
      const kept = keptFor(n);
      let ahead: ReturnType<typeof sizedAhead>;
      let ariaLabel: string;
      if (kept) {
        ({ ahead, ariaLabel } = kept);
      } else {
        ahead = sizedAhead(n, env, handleSize);
        ariaLabel = nodeAccessibleName(n, language);
        // A size given ahead is the size the record then takes, and that record gives the same size and
        // handles: kept for it as for a record that came with its size.
        if (typeof data === 'object' && data !== null) {
          byData.set(data, {
            type: n.type,
            env,
            size: { ...ahead.measured },
            ahead: { ...ahead, fresh: false },
            ariaLabel,
          });
        }
      }
      const drawn: DrawnNode = { ...drawnNode(n), measured: ahead.measured, handles: ahead.handles, ariaLabel };
      if (ahead.fresh) {
        fresh.set(n.id, ahead.measured);
        handedOver.set(n.id, { record: n, drawn });
      }
      return drawn;
    });
  }, [language, handleSize, store, fresh, handedOver, seen, byData, keptFor]);
  const toEdge = useRef(cachedMapper<FlowEdge, DrawnEdge>(drawnEdge)).current;
  const nameEdge = useRef(namedRecords<DrawnEdge>()).current;
  // Connections entering one point carry how far their end moves along the side (`data.spread`).
  const spreadCache = useRef(new WeakMap<DrawnEdge, { offset: number; drawn: DrawnEdge }>()).current;
  // A connection list that changes only routes or labels (a layout's connection slices) keeps the ends'
  // spreads and the handles in use, so no pass over every connection runs again and no node redraws.
  const endEdges = useStableBy(edges, sameEdgeEnds);
  const spreads = useMemo(() => arrowSpread(endEdges), [endEdges]);
  // A connection's name reads its ends' kinds and labels only: a move of a node (a new list every
  // frame of a drag) keeps the names, and the connections, as they are.
  const namedNodes = useStableBy(nodes, sameNamedNodes);
  const nodesById = useMemo(() => new Map(namedNodes.map((n) => [n.id, n])), [namedNodes]);
  const edgeName = useMemo(() => edgeNamer(language), [language]);
  const toNamedEdge = useCallback(
    (edge: FlowEdge) => {
      let drawn = toEdge(edge);
      const offset = spreads.get(edge.id);
      if (offset !== undefined && offset !== 0) {
        const cached = spreadCache.get(drawn);
        if (cached?.offset === offset) drawn = cached.drawn;
        else {
          const spread = { ...drawn, data: { ...drawn.data, spread: offset } };
          spreadCache.set(drawn, { offset, drawn: spread });
          drawn = spread;
        }
      }
      return nameEdge(drawn, edgeName(edge, nodesById));
    },
    [spreads, nodesById, edgeName, toEdge, nameEdge, spreadCache],
  );

  // A large new drawing (a document opened) reaches the canvas library in slices over frames, nodes
  // first; a press or key on the page, or the editor reading its lists (a save), takes the rest at once.
  const preparers = {
    prepared: (n: FlowNode) => {
      if (seen.has(n) || keptFor(n)) return true;
      const before = handedOver.get(n.id);
      return before !== undefined && sameButSize(before.record, n);
    },
    prepareNode: (n: FlowNode) => void toNode(n),
    prepareEdge: (e: FlowEdge) => void toNamedEdge(e),
    now: () => performance.now(),
  };
  const latest = useRef({ nodes, edges, preparers });
  latest.current = { nodes, edges, preparers };
  const [handTick, setHandTick] = useState(0);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- looks at each new pair of lists once
  useMemo(() => handOver.check(nodes, edges, preparers), [nodes, edges, handOver]);
  const shownLists = handOver.active();
  // Outside a hand-over a drag's new list maps only the moved nodes again.
  const lastDrawn = useRef<MappedList<FlowNode, DrawnNode> | null>(null);
  const drawnNodes = useMemo(
    () => {
      const shown = handOver.shown(nodes, edges).nodes;
      const mapped = mappedInPlace(shown === nodes ? lastDrawn.current : null, shown, toNode);
      lastDrawn.current = shown === nodes ? mapped : null;
      return mapped.drawn as DrawnNode[];
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps -- each slice is a new tick
    [nodes, edges, toNode, handOver, handTick],
  );
  // The sizes given ahead go to the records, as the sizes measured on the page would.
  const giveSizes = useCallback(() => {
    if (fresh.size === 0) return false;
    const changes: NodeChange[] = [...fresh].map(([id, dimensions]) => ({ type: 'dimensions', id, dimensions }));
    fresh.clear();
    store.applyNodeChangeSet(changes);
    return true;
  }, [fresh, store]);
  useEffect(() => {
    // Given once the hand-over is over: one change of the lists rather than one a frame.
    if (handOver.active()) return;
    if (!giveSizes()) handedOver.clear();
  }, [drawnNodes, giveSizes, handedOver, handOver]);
  useEffect(() => {
    if (!handOver.active()) return;
    const frame = requestAnimationFrame(() => {
      const l = latest.current;
      handOver.step(l.nodes, l.edges, l.preparers);
      setHandTick((t) => t + 1);
    });
    return () => cancelAnimationFrame(frame);
  }, [handOver, handTick, nodes, edges]);
  // Whether the lists were taken whole since the canvas last drew: the next press or key draws it first.
  const undrawn = useRef(false);
  const finishHandOver = useCallback(() => {
    if (!handOver.active()) return;
    const l = latest.current;
    handOver.finish(l.nodes, l.edges, l.preparers);
    giveSizes();
    undrawn.current = true;
    setHandTick((t) => t + 1);
  }, [handOver, giveSizes]);
  useEffect(() => {
    store.setBacklog?.(finishHandOver);
    // The page's settling of a press or key (before every other listener) has the editor take the rest;
    // the canvas library then draws it before it sees that press or key, so it acts on every node.
    const settle = () => {
      finishHandOver();
      if (!undrawn.current) return;
      undrawn.current = false;
      flushSync(() => setHandTick((t) => t + 1));
    };
    window.addEventListener('pointerdown', settle, true);
    window.addEventListener('keydown', settle, true);
    return () => {
      store.setBacklog?.(null);
      window.removeEventListener('pointerdown', settle, true);
      window.removeEventListener('keydown', settle, true);
    };
  }, [store, handOver, finishHandOver]);
  useEffect(() => {
    undrawn.current = false;
  }, [handTick]);
  // Outside a hand-over this is the connection list itself, so a drag (new nodes, same connections)
  // maps no connection again.
  const shownEdges = useMemo(
    () => handOver.shown(nodes, edges).edges,
    // eslint-disable-next-line react-hooks/exhaustive-deps -- each slice is a new tick
    [nodes, edges, handOver, handTick],
  );
  const drawnEdges = useMemo(() => shownEdges.map(toNamedEdge), [shownEdges, toNamedEdge]);
  const ariaConfig = useMemo(() => canvasAriaConfig(language), [language]);
  const shared = useMemo(
    () => ({ handleStyle: settings.handleStyle, used: usedHandles(endEdges) }),
    [settings.handleStyle, endEdges],
  );

  // Hand the editor its view operations, and fit the start-up diagram once it is measured. The drawing
  // shows from the fitted frame on: the view the canvas starts with is never seen.
  const fittedOnce = useRef(false);
  const [fitted, setFitted] = useState(false);
  useEffect(() => {
    if (!viewHandle) return;
    store.setViewHandle(viewHandle);
    if (!fittedOnce.current) {
      fittedOnce.current = true;
      void Promise.resolve(viewHandle.fitView({ padding: 0.1 })).then(() => setFitted(true));
    }
    return () => store.setViewHandle(null);
  }, [store, viewHandle]);
  useEffect(() => {
    // The page's one performance mark, documented in the README: start-up measurements and browser
    // tests wait for it to know that the fitted sample is on screen. The event beside it lets the page
    // take down its start-up picture in this same frame.
    if (fitted) {
      requestAnimationFrame(() => {
        performance.mark('plotmarch:ready');
        window.dispatchEvent(new Event('plotmarch:ready'));
      });
    }
  }, [fitted]);

  // Where the pointer is over the drawing itself (not its panels): a paste by key lands there.
  useEffect(() => {
    if (!instance || !store.pointerAt) return;
    const track = (e: PointerEvent) => {
      const over =
        e.target instanceof Element &&
        e.target.closest('.plotmarch-canvas') !== null &&
        e.target.closest('.react-flow__panel') === null;
      store.pointerAt?.(
        over ? instance.screenToFlowPosition({ x: e.clientX, y: e.clientY }, { snapToGrid: false }) : null,
      );
    };
    const leave = () => store.pointerAt?.(null);
    window.addEventListener('pointermove', track, true);
    document.documentElement.addEventListener('pointerleave', leave);
    return () => {
      window.removeEventListener('pointermove', track, true);
      document.documentElement.removeEventListener('pointerleave', leave);
    };
  }, [instance, store]);

  // The drag runs from the press (threshold 0) so the grab offset is taken there; moves within 1 px
  // of the press are held back, so a click never moves a node.
  const gate = useRef(new PressGate<NodeChange>()).current;
  useEffect(() => {
    const down = (e: PointerEvent) => gate.down(e.clientX, e.clientY);
    // Runs before the component sees the same move, so a newer report of its own follows this one.
    const move = (e: PointerEvent) => {
      const released = gate.move(e.clientX, e.clientY);
      if (released.length > 0) store.applyNodeChangeSet(released);
    };
    // After the component has handled the release of the same press.
    const up = () => setTimeout(() => gate.up(), 0);
    window.addEventListener('pointerdown', down, true);
    window.addEventListener('pointermove', move, true);
    window.addEventListener('pointerup', up, true);
    window.addEventListener('pointercancel', up, true);
    return () => {
      window.removeEventListener('pointerdown', down, true);
      window.removeEventListener('pointermove', move, true);
      window.removeEventListener('pointerup', up, true);
      window.removeEventListener('pointercancel', up, true);
    };
  }, [gate, store]);

  const guideBoxes = useRef(new GuideBoxes()).current;
  /** The dragged node's reported position, placed by the guides or the grid. */
  const guide = useCallback(
    (set: NodeChange[]): NodeChange[] => {
      const id = guided.current;
      if (id === null) return set;
      return set.map((c) => {
        if (c.type !== 'position' || c.id !== id || !c.position) return c;
        const nodes = store.nodes();
        const { self, others } = guideBoxes.of(nodes, id);
        if (!self) return c;
        const moving = { ...self, x: c.position.x, y: c.position.y };
        const placed = altHeld.current ? gridPosition(moving) : guidedPosition(moving, others);
        // No new state while there is nothing to draw, so a drag away from others draws nothing more.
        setGuideLines((shown) => (shown.length === 0 && placed.lines.length === 0 ? shown : placed.lines));
        return { ...c, position: { x: placed.x, y: placed.y } };
      });
    },
    [store, guideBoxes],
  );

  const onNodesChange = useCallback(
    (changes: NodeChangeset) => {
      let set = guide(nodeChangesFrom(changes.toArray()));
      if (gate.holding()) {
        gate.hold(set.filter((c) => c.type === 'position'));
        set = set.filter((c) => c.type !== 'position');
      }
      if (set.length > 0) store.applyNodeChangeSet(set);
    },
    [store, gate, guide],
  );
  const onEdgesChange = useCallback(
    (changes: EdgeChangeset) => {
      const set = edgeChangesFrom(changes.toArray());
      if (set.length > 0) store.applyEdgeChangeSet(set);
    },
    [store],
  );
  const onConnect = useCallback(
    (c: Connection) => {
      const conn: NewConnection = {
        ...NEW_CONNECTION_OPTIONS,
        data: { ...NEW_CONNECTION_OPTIONS.data },
        source: c.source,
        sourceHandle: c.sourceHandle ?? null,
        target: c.target,
        targetHandle: c.targetHandle ?? null,
      };
      store.connect(conn);
    },
    [store],
  );
  // While a connection is drawn, the node under the pointer is highlighted: a drop on its body connects.
  const dropTarget = useRef<{ connecting: boolean; element: Element | null }>({ connecting: false, element: null });
  const markDropTarget = useCallback((element: Element | null) => {
    const state = dropTarget.current;
    if (state.element === element) return;
    state.element?.classList.remove(DROP_TARGET_CLASS);
    element?.classList.add(DROP_TARGET_CLASS);
    state.element = element;
  }, []);
  useEffect(() => {
    const move = (e: PointerEvent) => {
      if (dropTarget.current.connecting) markDropTarget(nodeElementAt(e.clientX, e.clientY));
    };
    window.addEventListener('pointermove', move, true);
    return () => window.removeEventListener('pointermove', move, true);
  }, [markDropTarget]);
  const onConnectStart = useCallback(() => {
    dropTarget.current.connecting = true;
  }, []);
  const onConnectEnd = useCallback(
    (event: MouseEvent | TouchEvent, state: FinalConnectionState) => {
      dropTarget.current.connecting = false;
      markDropTarget(null);
      // A drop on a handle (or within its radius) was connected already, or refused (two points out).
      if (state.isValid !== null || !state.fromNode || !state.fromHandle || !instance) return;
      const point = clientPoint(event);
      if (!point) return;
      const at = instance.screenToFlowPosition(point, { snapToGrid: false });
      const from = {
        nodeId: state.fromNode.id,
        handleId: state.fromHandle.id ?? null,
        role: state.fromHandle.type === 'target' ? ('target' as const) : ('source' as const),
      };
      const element = nodeElementAt(point.x, point.y);
      if (element) {
        const id = element.getAttribute('data-id');
        const node = store.nodes().find((n) => n.id === id);
        if (!node || node.id === from.nodeId) return;
        const role = from.role === 'source' ? 'target' : 'source';
        const box = {
          id: node.id,
          type: node.type,
          x: typeof node.position?.x === 'number' ? node.position.x : 0,
          y: typeof node.position?.y === 'number' ? node.position.y : 0,
          width: node.measured?.width ?? 0,
          height: node.measured?.height ?? 0,
        };
        const handle = nearestHandle(box, role, at, store.edges());
        if (!handle) return;
        const ends =
          from.role === 'source'
            ? { source: from.nodeId, sourceHandle: from.handleId, target: node.id, targetHandle: handle.id }
            : { source: node.id, sourceHandle: handle.id, target: from.nodeId, targetHandle: from.handleId };
        store.connect({ ...NEW_CONNECTION_OPTIONS, data: { ...NEW_CONNECTION_OPTIONS.data }, ...ends });
        return;
      }
      const target = document.elementFromPoint(point.x, point.y);
      if (onConnectionDrop && target?.closest('.react-flow__pane')) {
        onConnectionDrop({ from, clientX: point.x, clientY: point.y, at: { x: at.x, y: at.y } });
      }
    },
    [instance, markDropTarget, onConnectionDrop, store],
  );
  const onReconnect = useCallback(
    (old: { id: string }, c: Connection) =>
      store.reconnect(old, {
        source: c.source,
        sourceHandle: c.sourceHandle ?? null,
        target: c.target,
        targetHandle: c.targetHandle ?? null,
      }),
    [store],
  );
  // Not handed over while locked: a click handler would make the nodes catch the pointer again.
  const onNodeClick = useCallback(
    (event: ReactMouseEvent, node: { id: string }) => {
      applySelectionChanges(store, plainClickSelection(store.nodes(), store.edges(), node.id, event, gate.holding()));
    },
    [store, gate],
  );
  const onSelectionChange = useCallback(
    ({ nodes: selectedNodes, edges: selectedEdges }: { nodes: { id: string }[]; edges: { id: string }[] }) =>
      store.selectionChanged(selectedNodes, selectedEdges),
    [store],
  );

  // Connections attach at the handles' outer edge, which moves with the handle style: measure again.
  const updateNodeInternals = useUpdateNodeInternals();
  const styleSeen = useRef(settings.handleStyle);
  useEffect(() => {
    if (styleSeen.current === settings.handleStyle) return;
    styleSeen.current = settings.handleStyle;
    // Nodes outside the view are not drawn; they are measured again when they are (on every mount).
    updateNodeInternals(store.nodes().map((n) => n.id));
  }, [settings.handleStyle, store, updateNodeInternals]);

  // A right-click in a text field (a label being edited) keeps the field's own menu.
  const menuAt = useCallback(
    (
      event: { clientX: number; clientY: number; target: EventTarget | null; preventDefault(): void },
      item: Selection | null,
    ) => {
      if (!onMenu || !instance || isTextField(event.target)) return;
      event.preventDefault();
      const at = instance.screenToFlowPosition({ x: event.clientX, y: event.clientY }, { snapToGrid: false });
      // While locked nothing can be selected, so an item gets the canvas's menu.
      onMenu({ item: locked ? null : item, clientX: event.clientX, clientY: event.clientY, at: { x: at.x, y: at.y } });
    },
    [onMenu, instance, locked],
  );
  const onNodeContextMenu = useCallback(
    (event: ReactMouseEvent, node: { id: string }) => menuAt(event, { type: 'node', id: node.id }),
    [menuAt],
  );
  const onEdgeContextMenu = useCallback(
    (event: ReactMouseEvent, edge: { id: string }) => menuAt(event, { type: 'edge', id: edge.id }),
    [menuAt],
  );
  const onSelectionContextMenu = useCallback(
    (event: ReactMouseEvent, selected: { id: string }[]) =>
      selected.length > 0 ? menuAt(event, { type: 'node', id: selected[0].id }) : undefined,
    [menuAt],
  );
  const onPaneContextMenu = useCallback((event: MouseEvent | ReactMouseEvent) => menuAt(event, null), [menuAt]);

  // The canvas library's own tooltips and accessible names, in the interface language.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the language, read by the port, changes the texts
  const text = useCallback((key: CanvasTextKey) => store.uiText(key), [store, settings.language]);
  const ariaLabels = useMemo(
    () => ({
      'node.a11yDescription.default': text('nodeHelp'),
      'node.a11yDescription.keyboardDisabled': text('nodeHelpLocked'),
      'node.a11yDescription.ariaLiveMessage': ({ direction, x, y }: { direction: string; x: number; y: number }) =>
        text('nodeMoved').replace('{0}', direction).replace('{1}', String(x)).replace('{2}', String(y)),
      'edge.a11yDescription.default': text('edgeHelp'),
      'controls.ariaLabel': text('zoomControls'),
      'controls.zoomIn.ariaLabel': text('zoomIn'),
      'controls.zoomOut.ariaLabel': text('zoomOut'),
      'controls.fitView.ariaLabel': text('fitView'),
      'controls.interactive.ariaLabel': text('toggleInteractivity'),
      'minimap.ariaLabel': text('miniMap'),
      'handle.ariaLabel': text('handle'),
    }),
    [text],
  );
  // The keyboard help of nodes and connections names their keys; the rest comes from the strings.
  const ariaAll = useMemo(() => ({ ...ariaLabels, ...ariaConfig }), [ariaLabels, ariaConfig]);

  return (
    <CanvasSharedContext.Provider value={shared}>
      <ReactFlow
        className={fitted ? 'plotmarch-canvas' : 'plotmarch-canvas pm-unfitted'}
        role="region"
        aria-label={canvasRegionName(language)}
        nodes={drawnNodes}
        edges={drawnEdges}
        nodeTypes={NODE_TYPES}
        edgeTypes={EDGE_TYPES}
        onNodesChange={onNodesChange}
        onEdgesChange={onEdgesChange}
        onConnect={onConnect}
        onConnectStart={onConnectStart}
        onConnectEnd={onConnectEnd}
        onReconnect={onReconnect}
        onSelectionChange={onSelectionChange}
        onNodeClick={locked ? undefined : onNodeClick}
        onNodeContextMenu={onNodeContextMenu}
        onEdgeContextMenu={onEdgeContextMenu}
        onSelectionContextMenu={onSelectionContextMenu}
        onPaneContextMenu={onPaneContextMenu}
        onInit={setInstance}
        onError={ignoreError}
        minZoom={MIN_ZOOM}
        maxZoom={MAX_ZOOM}
        multiSelectionKeyCode={TOGGLE_SELECTION_KEYS}
        selectionKeyCode={null}
        selectionOnDrag={shiftHeld}
        panOnDrag={!shiftHeld}
        snapToGrid={!guiding}
        onNodeDragStart={onNodeDragStart}
        onNodeDragStop={onNodeDragStop}
        nodeDragThreshold={0}
        snapGrid={SNAP_GRID}
        deleteKeyCode={deleteKeys}
        connectionRadius={20}
        connectionLineComponent={RubberBand}
        connectionLineStyle={CONNECTION_LINE_STYLE}
        nodesDraggable={!locked}
        nodesConnectable={!locked}
        elementsSelectable={!locked}
        elevateEdgesOnSelect={false}
        onlyRenderVisibleElements
        proOptions={PRO_OPTIONS}
        ariaLabelConfig={ariaAll}
      >
        <CanvasBackground variant={settings.bgVariant} gap={settings.bgGap} size={settings.bgSize} />
        <OverviewMap nodes={drawnNodes} dragging={dragOpen || shownLists} label={text('miniMap')} />
        {guideLines.length > 0 && (
          <ViewportPortal>
            <svg className="plotmarch-guides" aria-hidden="true">
              {guideLines.map((l, i) =>
                'x' in l ? (
                  <line key={i} x1={l.x} x2={l.x} y1={l.y1} y2={l.y2} />
                ) : (
                  <line key={i} x1={l.x1} x2={l.x2} y1={l.y} y2={l.y} />
                ),
              )}
            </svg>
          </ViewportPortal>
        )}
        {controls}
      </ReactFlow>
    </CanvasSharedContext.Provider>
  );
}

export function FlowCanvas(props: FlowCanvasProps) {
  return (
    <ReactFlowProvider>
      <Canvas {...props} />
    </ReactFlowProvider>
  );
}
