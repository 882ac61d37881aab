// The commands that build and walk the chart from the keyboard: edit a label (F2, Enter), grow the chart
// (Ctrl+Arrow, Ctrl+Shift+Arrow), select the nearest node that way (Alt+Arrow), connect two selected
// nodes (Ctrl+L) and show the shortcut sheet (F1, ?). Every edit goes through the store as one step.
import { NODE_KINDS, nodeCreation, type NodeCreation } from '../kinds';
import type { EdgeList, FlowNode, NodeList, Selection } from '../model/records';
import type { Viewport } from '../drawing/viewport';
import { announcerOf, shortcutSheetOf } from './announcer';
import { isTextField, type CommandContext, type EditorCommand } from './commands';
import { arrows, type KeyChord } from '../model/keyChord';
import {
  ARROW_DIRECTIONS,
  centreOf,
  connectWithBranch,
  growFrom,
  layoutConnection,
  nearestInDirection,
  nearestTo,
  nodeBox,
  selectOnly,
  type Direction,
} from './keyboardEdits';
import { edgeAccessibleName, nodeAccessibleName } from '../kinds/names';
import type { EditorStore } from './store';

/** Tab, with Shift or not; WebKitGTK reports Shift+Tab (the left-tab key of X) with no key name, only its code. */
const TAB: KeyChord = { keys: ['Tab'], code: 'Tab', shift: 'any' };

/** The single selected node, if exactly one node is selected. */
function selectedNode(store: EditorStore): FlowNode | undefined {
  const s = store.getSnapshot();
  return s.selection?.type === 'node' ? s.nodes.find((n) => n.id === s.selection!.id) : undefined;
}

/** What a key pressed on `target` is aimed at: a node or connection of the canvas, the page, or a control. */
function keyTarget(target: unknown): Selection | 'page' | 'control' {
  if (typeof Element === 'undefined' || !(target instanceof Element)) return 'page';
  const node = target.closest('.react-flow__node');
  if (node) return { type: 'node', id: node.getAttribute('data-id') ?? '' };
  const edge = target.closest('.react-flow__edge');
  if (edge) {
    const id = edge.getAttribute('data-id') ?? edge.getAttribute('data-testid')?.replace(/^rf__edge-/, '') ?? '';
    return { type: 'edge', id };
  }
  if (target === document.body || target.closest('.react-flow__pane, .react-flow__renderer')) return 'page';
  return 'control';
}

/**
 * Enter edits the label of what is selected when the key is pressed on that item (or on the page); on a
 * node that is not selected it selects it, and on a button it presses it, as before.
 */
export function enterEditsLabel(selection: Selection | null, target: unknown): boolean {
  if (!selection) return false;
  const aim = keyTarget(target);
  if (aim === 'page') return true;
  if (aim === 'control') return false;
  return aim.type === selection.type && aim.id === selection.id;
}

/**
 * The item Tab (or Shift+Tab, `back`) goes to from `from`: nodes in list order, then connections; null past
 * either end (the focus then leaves the canvas as usual).
 */
export function walkFrom(nodes: NodeList, edges: EdgeList, from: Selection, back: boolean): Selection | null {
  const items: Selection[] = [
    ...nodes.filter((n) => n.hidden !== true).map((n): Selection => ({ type: 'node', id: n.id })),
    ...edges.filter((e) => e.hidden !== true).map((e): Selection => ({ type: 'edge', id: e.id })),
  ];
  const at = items.findIndex((i) => i.type === from.type && i.id === from.id);
  if (at < 0) return null;
  return items[at + (back ? -1 : 1)] ?? null;
}

/** The view that shows `node` whole: the current one when it does already, else centred on it. */
export function viewShowing(node: FlowNode, view: Viewport, width: number, height: number): Viewport | null {
  const box = nodeBox(node);
  const left = box.x * view.zoom + view.x;
  const top = box.y * view.zoom + view.y;
  const inside =
    left >= 0 && top >= 0 && left + box.width * view.zoom <= width && top + box.height * view.zoom <= height;
  if (inside) return null;
  const c = centreOf(box);
  return { x: width / 2 - c.x * view.zoom, y: height / 2 - c.y * view.zoom, zoom: view.zoom };
}

/** A connection's box: the one spanning the middles of its two end nodes. */
function edgeBox(store: EditorStore, id: string): FlowNode | undefined {
  const s = store.getSnapshot();
  const edge = s.edges.find((e) => e.id === id);
  const ends = [edge?.source, edge?.target].map((end) => s.nodes.find((n) => n.id === end));
  if (!ends[0] || !ends[1]) return undefined;
  const [a, b] = ends.map((n) => centreOf(nodeBox(n!)));
  const x = Math.min(a!.x, b!.x);
  const y = Math.min(a!.y, b!.y);
  return { id, position: { x, y }, measured: { width: Math.abs(a!.x - b!.x) + 1, height: Math.abs(a!.y - b!.y) + 1 } };
}

/** Pans a node or connection into view and, when asked, gives it the keyboard focus once it is drawn. */
function reveal(store: EditorStore, id: string, focus: boolean, type: 'node' | 'edge' = 'node'): void {
  const handle = store.viewHandle();
  const box = type === 'node' ? store.getSnapshot().nodes.find((n) => n.id === id) : edgeBox(store, id);
  if (!handle || !box) return;
  const element = handle.getElement?.() ?? null;
  if (element) {
    const next = viewShowing(box, handle.getViewport(), element.clientWidth, element.clientHeight);
    if (next) void handle.setViewport(next);
  }
  if (!focus || !element || typeof requestAnimationFrame !== 'function') return;
  const focusIt = (tries: number) => {
    // A label editor opened meanwhile keeps the focus.
    if (isTextField(document.activeElement)) return;
    const drawn =
      type === 'node'
        ? element.querySelector<HTMLElement>(`.react-flow__node[data-id="${CSS.escape(id)}"]`)
        : element.querySelector<HTMLElement>(`.react-flow__edge[data-testid="rf__edge-${CSS.escape(id)}"]`);
    if (drawn) drawn.focus({ preventScroll: true });
    else if (tries > 0) requestAnimationFrame(() => focusIt(tries - 1));
  };
  requestAnimationFrame(() => focusIt(10));
}

function announce(ctx: CommandContext, message: string): void {
  announcerOf(ctx.store).announce(message);
}

function nameOf(store: EditorStore, id: string): string {
  const s = store.getSnapshot();
  const node = s.nodes.find((n) => n.id === id);
  return node ? nodeAccessibleName(node, s.settings.language) : '';
}

/** The creation of the decision kind, when the editor has one. */
function decisionCreation(): NodeCreation | undefined {
  return NODE_KINDS.find((k) => k.type === 'condition' && k.creation)?.creation;
}

function grow(ctx: CommandContext, direction: Direction, creation: NodeCreation | undefined): boolean {
  const { store } = ctx;
  const from = selectedNode(store);
  if (!from || !creation) return false;
  const s = store.getSnapshot();
  const grown = growFrom(s.nodes, s.edges, s.nodeCounter, from.id, direction, creation);
  if (!grown) return false;
  store.applyKeyEdit(grown.nodes, grown.edges, grown.nodeCounter, grown.added ? grown.target : undefined);
  reveal(store, grown.target, !grown.added);
  const lang = s.settings.language;
  if (grown.added) {
    store.labelEdits().request('node', grown.target);
    announce(ctx, `${store.uiText('announceAdded')} ${nameOf(store, grown.target)}`);
  } else {
    const edge = store.getSnapshot().edges.at(-1);
    const nodes = store.getSnapshot().nodes;
    if (edge) announce(ctx, `${store.uiText('announceConnected')} ${edgeAccessibleName(edge, nodes, lang)}`);
  }
  return true;
}

function selectToward(ctx: CommandContext, direction: Direction): boolean {
  const { store } = ctx;
  const s = store.getSnapshot();
  const from = selectedNode(store);
  let next: FlowNode | undefined;
  if (from) {
    next = nearestInDirection(s.nodes, centreOf(nodeBox(from)), direction, { except: new Set([from.id]) });
  } else {
    next = nearestTo(s.nodes, viewCentre(store));
  }
  if (!next) return false;
  const lists = selectOnly(s.nodes, s.edges, next.id);
  store.selectLists(lists.nodes, lists.edges);
  reveal(store, next.id, true);
  announce(ctx, nameOf(store, next.id));
  return true;
}

/** The canvas point at the middle of the visible area. */
function viewCentre(store: EditorStore): { x: number; y: number } {
  const handle = store.viewHandle();
  const element = handle?.getElement?.();
  if (!handle || !element) return { x: 0, y: 0 };
  const { x, y, zoom } = handle.getViewport();
  return { x: (element.clientWidth / 2 - x) / zoom, y: (element.clientHeight / 2 - y) / zoom };
}

function connectSelected(ctx: CommandContext): boolean {
  const { store } = ctx;
  const s = store.getSnapshot();
  const order = store.selectedNodeOrder();
  if (order.length !== 2 || s.edges.some((e) => e.selected === true)) return false;
  const [source, target] = order.map((id) => s.nodes.find((n) => n.id === id));
  if (!source || !target) return false;
  const edges = connectWithBranch(s.nodes, s.edges, layoutConnection(source, target));
  if (edges === s.edges) return false;
  store.applyKeyEdit(s.nodes, edges);
  announce(
    ctx,
    `${store.uiText('announceConnected')} ${edgeAccessibleName(edges.at(-1)!, s.nodes, s.settings.language)}`,
  );
  return true;
}

function twoNodesSelected(nodes: NodeList): boolean {
  let count = 0;
  for (const n of nodes) if (n.selected === true && ++count > 2) return false;
  return count === 2;
}

/** Runs `run` with the direction of the arrow key that started the command; nothing without one. */
function withArrow(ctx: CommandContext, run: (direction: Direction) => boolean): boolean {
  const direction = ctx.event ? ARROW_DIRECTIONS[ctx.event.key] : undefined;
  return direction ? run(direction) : false;
}

/** The keyboard commands; `showShortcuts` opens the sheet (the page's own state). */
export function keyboardCommands(): EditorCommand[] {
  return [
    {
      id: 'editLabel',
      label: 'editLabel',
      early: true,
      keys: [{ keys: ['F2'] }, { keys: ['Enter'] }],
      enabled: ({ store, event }) => {
        const selection = store.getSnapshot().selection;
        if (event?.key === 'Enter') return enterEditsLabel(selection, event.target);
        return selection !== null;
      },
      perform: ({ store }) => {
        const selection = store.getSnapshot().selection;
        if (!selection) return false;
        reveal(store, selection.id, false, selection.type);
        store.labelEdits().request(selection.type, selection.id);
        return true;
      },
    },
    {
      id: 'growStep',
      label: 'growStep',
      early: true,
      keys: [arrows({ mod: true })],
      perform: (ctx) => withArrow(ctx, (d) => grow(ctx, d, nodeCreation('process'))),
    },
    {
      id: 'growDecision',
      label: 'growDecision',
      early: true,
      keys: [arrows({ mod: true, shift: true })],
      perform: (ctx) => withArrow(ctx, (d) => grow(ctx, d, decisionCreation())),
    },
    {
      id: 'selectNearest',
      label: 'selectNearest',
      early: true,
      keys: [arrows({ alt: true })],
      perform: (ctx) => withArrow(ctx, (d) => selectToward(ctx, d)),
    },
    {
      id: 'connectSelected',
      label: 'connectSelected',
      keys: [{ keys: ['l', 'L'], mod: true }],
      enabled: ({ store }) => twoNodesSelected(store.getSnapshot().nodes),
      perform: connectSelected,
    },
    {
      // The canvas draws only what is in view, so the browser's own Tab would skip the rest.
      id: 'walkItems',
      label: 'walkItems',
      early: true,
      keys: [TAB],
      enabled: ({ store, event }) => {
        const from = keyTarget(event?.target);
        if (typeof from === 'string') return false;
        const s = store.getSnapshot();
        return walkFrom(s.nodes, s.edges, from, event?.shiftKey === true) !== null;
      },
      perform: ({ store, event }) => {
        const from = keyTarget(event?.target);
        if (typeof from === 'string') return false;
        const s = store.getSnapshot();
        const next = walkFrom(s.nodes, s.edges, from, event?.shiftKey === true);
        if (!next) return false;
        reveal(store, next.id, true, next.type);
        return true;
      },
    },
    {
      // Ctrl+Space on the focused node or connection adds it to the selection, or takes it out.
      id: 'toggleSelected',
      label: 'toggleSelected',
      early: true,
      keys: [{ keys: [' '], mod: true }],
      enabled: ({ event }) => typeof keyTarget(event?.target) !== 'string',
      perform: ({ store, event }) => {
        const item = keyTarget(event?.target);
        if (typeof item === 'string') return false;
        const s = store.getSnapshot();
        const flip = <R extends { id: string; selected?: boolean }>(list: readonly R[], type: string) =>
          list.map((r) => (item.type === type && r.id === item.id ? { ...r, selected: r.selected !== true } : r));
        store.selectLists(flip(s.nodes, 'node'), flip(s.edges, 'edge'));
        return true;
      },
    },
    {
      id: 'showShortcuts',
      label: 'showShortcuts',
      keys: [{ keys: ['F1'] }, { keys: ['?'], shift: 'any' }],
      perform: ({ store }) => shortcutSheetOf(store).set(true),
    },
  ];
}
