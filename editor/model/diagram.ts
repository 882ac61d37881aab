// Pure edits of the node and edge lists. Lists and records are never changed in place: every edit
// builds new records (spread keeps existing keys where they were, new keys go last) and a new list.
import {
  handleIdKey,
  isRecord,
  nodeData,
  type EdgeChange,
  type EdgeList,
  type FlowEdge,
  type FlowNode,
  type JsonObject,
  type NewConnection,
  type NodeChange,
  type NodeData,
  type NodeList,
  type NodeStyle,
  type Selection,
} from './records';

type Grouped<C> = Map<string, C[] | 'remove'>;

function groupById<C extends { id: string; type: string }>(changes: readonly C[]): Grouped<C> {
  const groups: Grouped<C> = new Map();
  for (const change of changes) {
    const group = groups.get(change.id);
    if (group === 'remove') continue;
    if (change.type === 'remove') groups.set(change.id, 'remove');
    else if (group) group.push(change);
    else groups.set(change.id, [change]);
  }
  return groups;
}

/**
 * Where each id stands in the list last changed, so the change a drag reports on every frame touches
 * only the records it names instead of looking at every record. A list with the same ids in the same
 * order (what such a change makes) takes the index over. Null when an id occurs twice.
 */
interface IndexCache {
  list: readonly { id: string }[] | null;
  index: Map<string, number> | null;
}

function indexOf(cache: IndexCache, list: readonly { id: string }[]): Map<string, number> | null {
  if (cache.list === list) return cache.index;
  let index: Map<string, number> | null = new Map();
  for (let i = 0; i < list.length; i++) {
    if (index.has(list[i].id)) {
      index = null;
      break;
    }
    index.set(list[i].id, i);
  }
  cache.list = list;
  cache.index = index;
  return index;
}

const nodeIndex: IndexCache = { list: null, index: null };
const edgeIndex: IndexCache = { list: null, index: null };

/**
 * How a list came from the one before it by a change set that kept every record in its place (the same
 * ids in the same order, kinds and data untouched: moves, sizes, selection): the places of the records it
 * replaced, and whether any of them changed its selection.
 */
interface InPlaceStep {
  // Held weakly: each list would otherwise keep every list before it alive.
  from: WeakRef<readonly unknown[]>;
  at: readonly number[];
  selects: boolean;
}

const inPlaceSteps = new WeakMap<readonly unknown[], InPlaceStep>();

/** What changed from `before` to `after`, when `after` came from it through in-place changes only. */
export interface InPlaceChanges {
  /** The places whose records were replaced (each place once). */
  at: readonly number[];
  /** Whether a record's selection changed on the way. */
  selects: boolean;
}

/** How many in-place changes apart two lists may be and still be compared by their changes. */
const IN_PLACE_REACH = 8;

/**
 * The records replaced between `before` and `after` when `after` was made from it by in-place changes
 * (`applyNodeChanges` or `applyEdgeChanges` without removals, a few of them at most); null otherwise. A
 * drag makes such a list on every frame: whatever is derived from the list (names, the selection order,
 * guide boxes, drawn records) then needs to look only at the records in `at`.
 */
export function inPlaceChanges(before: readonly unknown[], after: readonly unknown[]): InPlaceChanges | null {
  if (before === after) return { at: [], selects: false };
  const at = new Set<number>();
  let selects = false;
  let list: readonly unknown[] = after;
  for (let i = 0; i < IN_PLACE_REACH; i++) {
    const step = inPlaceSteps.get(list);
    if (!step) return null;
    for (const k of step.at) at.add(k);
    selects ||= step.selects;
    const from = step.from.deref();
    if (!from) return null;
    if (from === before) return { at: [...at], selects };
    list = from;
  }
  return null;
}

/**
 * A look-up of one record by id that follows in-place changes: while each list it is asked about came
 * from the one before through them, the record is where it was, and no list is searched.
 */
export function recordFinder<R extends { id: string }>(): (list: readonly R[], id: string) => R | undefined {
  let last: { list: readonly R[]; id: string; place: number } | null = null;
  return (list, id) => {
    if (last && last.id === id && list[last.place]?.id === id && inPlaceChanges(last.list, list)) {
      last.list = list;
      return list[last.place];
    }
    const place = list.findIndex((r) => r.id === id);
    last = place < 0 ? null : { list, id, place };
    return place < 0 ? undefined : list[place];
  };
}

function applyGrouped<R extends { id: string }, C extends { id: string; type: string }>(
  list: readonly R[],
  changes: readonly C[],
  apply: (record: R, change: C) => R,
  cache: IndexCache,
): R[] {
  const groups = groupById(changes);
  const index = [...groups.values()].includes('remove') ? null : indexOf(cache, list);
  if (index) {
    const next = list.slice();
    const at: number[] = [];
    let selects = false;
    for (const [id, group] of groups) {
      const place = index.get(id);
      if (place === undefined || group === 'remove') continue;
      next[place] = group.reduce(apply, next[place]);
      at.push(place);
      selects ||= group.some((c) => c.type === 'select');
    }
    cache.list = next;
    inPlaceSteps.set(next, { from: new WeakRef(list), at, selects });
    return next;
  }
  const next: R[] = [];
  for (const record of list) {
    const group = groups.get(record.id);
    if (group === 'remove') continue;
    next.push(group ? group.reduce(apply, record) : record);
  }
  return next;
}

/**
 * Applies a canvas change set; always a new list, entries for unknown ids have no effect. Like every
 * list, the answer is never changed in place (the index of its ids is kept for the next change).
 */
export function applyNodeChanges(nodes: NodeList, changes: readonly NodeChange[]): FlowNode[] {
  return applyGrouped(
    nodes,
    changes,
    (node, change): FlowNode => {
      switch (change.type) {
        case 'select':
          return { ...node, selected: change.selected };
        case 'position': {
          let next: FlowNode = node;
          if (change.position) {
            const old: unknown = node.position;
            const base = isRecord(old) ? old : {};
            next = { ...next, position: { ...base, x: change.position.x, y: change.position.y } };
          }
          if (change.dragging !== undefined) next = { ...next, dragging: change.dragging };
          return next === node ? { ...node } : next;
        }
        case 'dimensions':
          return change.dimensions
            ? { ...node, measured: { width: change.dimensions.width, height: change.dimensions.height } }
            : { ...node };
        default:
          return { ...node };
      }
    },
    nodeIndex,
  );
}

export function applyEdgeChanges(edges: EdgeList, changes: readonly EdgeChange[]): FlowEdge[] {
  return applyGrouped(
    edges,
    changes,
    (edge, change): FlowEdge => (change.type === 'select' ? { ...edge, selected: change.selected } : { ...edge }),
    edgeIndex,
  );
}

/** Appends "-2", "-3", … to `base` until no record in `list` uses it. */
export function uniqueId(base: string, list: readonly { id: string }[]): string {
  const used = new Set(list.map((r) => r.id));
  if (!used.has(base)) return base;
  for (let n = 2; ; n++) {
    const candidate = `${base}-${n}`;
    if (!used.has(candidate)) return candidate;
  }
}

/**
 * The id a drawn connection gets, made unique among the existing connections. The odd `qz-edge__` prefix (and
 * the handle ids glued on without a separator) is how the document format names drawn connections; saved files
 * must carry exactly this form, so it is not ours to tidy. Ids read from a document are never rebuilt.
 */
export function connectionId(conn: NewConnection, edges: EdgeList): string {
  const base = `qz-edge__${conn.source}${handleIdKey(conn.sourceHandle)}-${conn.target}${handleIdKey(conn.targetHandle)}`;
  return uniqueId(base, edges);
}

/** Adds a drawn connection; returns the same list when the request is incomplete or a duplicate. */
export function connect(edges: EdgeList, conn: NewConnection): EdgeList {
  if (!conn.source || !conn.target) return edges;
  const duplicate = edges.some(
    (e) =>
      e.source === conn.source &&
      e.target === conn.target &&
      handleIdKey(e.sourceHandle) === handleIdKey(conn.sourceHandle) &&
      handleIdKey(e.targetHandle) === handleIdKey(conn.targetHandle),
  );
  if (duplicate) return edges;
  const edge: FlowEdge = {
    type: 'editable',
    reconnectable: true,
    data: { markerType: 'open-arrow' },
    source: conn.source,
    sourceHandle: conn.sourceHandle ?? null,
    target: conn.target,
    targetHandle: conn.targetHandle ?? null,
    id: connectionId(conn, edges),
  };
  if (edge.sourceHandle === null) delete edge.sourceHandle;
  if (edge.targetHandle === null) delete edge.targetHandle;
  return [...edges, edge];
}

/** Moves the ends of the connection with `moved.id`; null handles are written. Always a new list. */
export function reconnect(edges: EdgeList, moved: { id: string }, conn: NewConnection): FlowEdge[] {
  return edges.map((e) =>
    e.id === moved.id
      ? {
          ...e,
          source: conn.source,
          target: conn.target,
          sourceHandle: conn.sourceHandle ?? null,
          targetHandle: conn.targetHandle ?? null,
        }
      : e,
  );
}

/** Exactly one node or exactly one connection selected gives a selection; anything else none. */
export function selectionOf(nodes: readonly { id: string }[], edges: readonly { id: string }[]): Selection | null {
  if (nodes.length === 1 && edges.length === 0) return { type: 'node', id: nodes[0].id };
  if (edges.length === 1 && nodes.length === 0) return { type: 'edge', id: edges[0].id };
  return null;
}

/** The selection as the records' `selected` flags say (after an open). */
export function selectionFromFlags(nodes: NodeList, edges: EdgeList): Selection | null {
  return selectionOf(
    nodes.filter((n) => n.selected === true),
    edges.filter((e) => e.selected === true),
  );
}

/**
 * The first node number at or after `counter` whose id "node-N" no node in the list uses, so a new
 * node never takes an id that an opened document already holds.
 */
export function freeNodeNumber(nodes: NodeList, counter: number): number {
  const used = new Set(nodes.map((n) => n.id));
  let n = counter;
  while (used.has(`node-${n}`)) n++;
  return n;
}

/** What a new node of a kind starts with; each kind that the editor creates declares its own. */
export interface NodeDefaults {
  /** The record's `type`; without it the record is written with no type (a process step). */
  type?: string;
  /** The label is this text followed by the node's number. */
  labelPrefix: string;
  /** The data fields after the label, in this order. */
  data: Readonly<Omit<NodeData, 'label'>>;
}

export interface Created {
  nodes: FlowNode[];
  nodeCounter: number;
}

/** A node with a kind's `defaults` at `position`, appended to the list. */
export function createNodeAt(
  nodes: NodeList,
  nodeCounter: number,
  defaults: NodeDefaults,
  position: { x: number; y: number },
): Created {
  const n = freeNodeNumber(nodes, nodeCounter);
  const record: FlowNode = {
    id: `node-${n}`,
    ...(defaults.type !== undefined ? { type: defaults.type } : {}),
    data: { label: `${defaults.labelPrefix}${n}`, ...defaults.data },
    position: { x: position.x, y: position.y },
  };
  return { nodes: [...nodes, record], nodeCounter: n + 1 };
}

/** The point on a grid of `step` nearest to `p`. */
export function snapToGrid(p: { x: number; y: number }, step: number): { x: number; y: number } {
  // `+ 0` turns a rounded -0 into 0, which the file would otherwise write as 0 anyway but tests compare.
  return { x: Math.round(p.x / step) * step + 0, y: Math.round(p.y / step) * step + 0 };
}

function withoutUndefined<T extends JsonObject>(patch: T): T {
  const out: JsonObject = {};
  for (const [key, value] of Object.entries(patch)) if (value !== undefined) out[key] = value;
  return out as T;
}

/**
 * Lays a data patch over every node with `id`, with the style rule of the properties panel: a colour
 * change records the fill in `style` for the kinds `keepsStyle` says (the kinds own that rule).
 */
export function updateNode(
  nodes: NodeList,
  id: string,
  patch: Partial<NodeData>,
  newType?: string,
  keepsStyle: (type: string | undefined) => boolean = () => true,
): FlowNode[] {
  const clean = withoutUndefined(patch as NodeData);
  return nodes.map((node) => {
    if (node.id !== id) return node;
    const data: NodeData = { ...nodeData(node), ...clean };
    const kind = newType ?? node.type;
    let next: FlowNode = { ...node };
    if (kind !== undefined) next.type = kind;
    next.data = data;
    if (!keepsStyle(kind)) return next;
    const old: unknown = node.style;
    const style: NodeStyle = isRecord(old) ? { ...(old as NodeStyle) } : {};
    if (Object.prototype.hasOwnProperty.call(clean, 'color')) {
      const c = clean.color;
      if (typeof c === 'string' && c !== '') {
        style.background = c;
        style.color = '#fff';
        style.border = `1px solid ${c}`;
      } else {
        delete style.background;
        delete style.color;
        delete style.border;
      }
    }
    next = { ...next, style };
    return next;
  });
}

/** Lays a patch over the top-level keys of the connection with `id`; a `data` value replaces the record. */
export function updateEdge(edges: EdgeList, id: string, patch: Partial<FlowEdge>): FlowEdge[] {
  const clean = withoutUndefined(patch as JsonObject);
  return edges.map((e) => (e.id === id ? ({ ...e, ...clean } as FlowEdge) : e));
}

export function deepCopy<T>(value: T): T {
  return structuredClone(value);
}

/** A deep copy of the selected node, or null when the selection is not a node in the list. */
export function copyNode(nodes: NodeList, selection: Selection | null): FlowNode | null {
  if (selection?.type !== 'node') return null;
  const node = nodes.find((n) => n.id === selection.id);
  return node ? deepCopy(node) : null;
}

/** Appends a copy of the clipboard node, moved by `offset` from where it was copied, unselected. */
export function pasteNode(
  nodes: NodeList,
  nodeCounter: number,
  clipboard: FlowNode,
  offset: { x: number; y: number } = { x: 40, y: 40 },
): Created {
  const n = freeNodeNumber(nodes, nodeCounter);
  const copy = deepCopy(clipboard);
  const pos: unknown = copy.position;
  const base = isRecord(pos) ? pos : {};
  const x = typeof base.x === 'number' ? base.x : 0;
  const y = typeof base.y === 'number' ? base.y : 0;
  const node: FlowNode = {
    ...copy,
    id: `node-${n}`,
    selected: false,
    position: { ...base, x: x + offset.x, y: y + offset.y },
  };
  return { nodes: [...nodes, node], nodeCounter: n + 1 };
}
