// Layout of a chart one connected part at a time. The engine's stack and time grow faster than the graph it
// is given, so a chart of many separate parts is laid out part by part (each in the engine's worker) and
// the parts are then placed in rows, left to right in the order of the lists, as one layout would place them.
// A chart of one part goes to the engine as it is.
import type { LayoutEngine } from './layoutEngine';
import type { LayoutChild, LayoutRequest } from './layoutRequest';

/**
 * Room the engine leaves round a graph it lays out; a lone node is placed here without asking the engine.
 * Two parts side by side are as far apart as two nodes of a layer: their rooms plus COMPONENT_GAP.
 */
export const ENGINE_PADDING = 12;
export const COMPONENT_GAP = 60 - 2 * ENGINE_PADDING;
/** Width to height of the rows the parts are placed in (the engine's own default for its parts). */
export const COMPONENT_ASPECT = 1.6;

type RequestEdge = LayoutRequest['edges'][number];

/** The request as one request per connected part, each part's nodes and connections in the request's order. */
export function splitRequest(request: LayoutRequest): LayoutRequest[] {
  const { children, edges } = request;
  // A connection end names a node or one of its ports.
  const owner = new Map<string, number>();
  children.forEach((child, i) => {
    owner.set(child.id, i);
    for (const port of child.ports ?? []) owner.set(port.id, i);
  });
  const parent = children.map((_, i) => i);
  const find = (i: number): number => {
    while (parent[i] !== i) {
      parent[i] = parent[parent[i]!]!;
      i = parent[i]!;
    }
    return i;
  };
  const ends = edges.map((edge) => [owner.get(edge.sources[0]), owner.get(edge.targets[0])] as const);
  for (const [a, b] of ends) {
    if (a === undefined || b === undefined) continue;
    const ra = find(a);
    const rb = find(b);
    // The lower index stays the root, so a part is known by its first node.
    if (ra !== rb) parent[Math.max(ra, rb)] = Math.min(ra, rb);
  }
  const partOfRoot = new Map<number, number>();
  const parts: { children: LayoutChild[]; edges: RequestEdge[] }[] = [];
  children.forEach((child, i) => {
    const root = find(i);
    let part = partOfRoot.get(root);
    if (part === undefined) {
      part = parts.length;
      partOfRoot.set(root, part);
      parts.push({ children: [], edges: [] });
    }
    parts[part]!.children.push(child);
  });
  if (parts.length <= 1) return [request];
  edges.forEach((edge, k) => {
    const [a, b] = ends[k]!;
    // A connection to a node the request does not have goes with its known end (or the first part), so
    // the engine refuses it as it would the whole chart.
    const known = a ?? b;
    parts[known === undefined ? 0 : partOfRoot.get(find(known))!]!.edges.push(edge);
  });
  return parts.map((part) => ({ ...request, layoutOptions: { ...request.layoutOptions }, ...part }));
}

interface Point {
  x: number;
  y: number;
}

interface PartAnswer {
  width?: unknown;
  height?: unknown;
  children?: unknown;
  edges?: unknown;
}

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** The engine's answer for a request of one lone node without connections. */
function loneNodeAnswer(child: LayoutChild): PartAnswer {
  return {
    width: child.width + 2 * ENGINE_PADDING,
    height: child.height + 2 * ENGINE_PADDING,
    children: [{ ...child, x: ENGINE_PADDING, y: ENGINE_PADDING }],
    edges: [],
  };
}

/** A part's size: the engine's, or the extent of what it placed. */
function partSize(answer: PartAnswer): { width: number; height: number } {
  let width = finite(answer.width) ? answer.width : 0;
  let height = finite(answer.height) ? answer.height : 0;
  if (Array.isArray(answer.children)) {
    for (const c of answer.children as { x?: unknown; y?: unknown; width?: unknown; height?: unknown }[]) {
      const x = finite(c?.x) ? c.x : 0;
      const y = finite(c?.y) ? c.y : 0;
      width = Math.max(width, x + (finite(c?.width) ? c.width : 0) + ENGINE_PADDING);
      height = Math.max(height, y + (finite(c?.height) ? c.height : 0) + ENGINE_PADDING);
    }
  }
  return { width, height };
}

/** Where each part goes: rows of about COMPONENT_ASPECT, left to right, each row below the one before. */
export function placeParts(sizes: readonly { width: number; height: number }[]): Point[] {
  const area = sizes.reduce((sum, s) => sum + (s.width + COMPONENT_GAP) * (s.height + COMPONENT_GAP), 0);
  const widest = sizes.reduce((w, s) => Math.max(w, s.width), 0);
  const rowWidth = Math.max(widest, Math.sqrt(area * COMPONENT_ASPECT));
  const places: Point[] = [];
  let x = 0;
  let y = 0;
  let rowHeight = 0;
  for (const size of sizes) {
    if (x > 0 && x + size.width > rowWidth) {
      x = 0;
      y += rowHeight + COMPONENT_GAP;
      rowHeight = 0;
    }
    places.push({ x, y });
    x += size.width + COMPONENT_GAP;
    rowHeight = Math.max(rowHeight, size.height);
  }
  return places;
}

const moved = (p: unknown, by: Point): unknown => {
  const { x, y } = (p ?? {}) as { x?: unknown; y?: unknown };
  return finite(x) && finite(y) ? { ...(p as object), x: x + by.x, y: y + by.y } : p;
};

function movedEdge(edge: unknown, by: Point): unknown {
  if (!edge || typeof edge !== 'object') return edge;
  const { sections, junctionPoints } = edge as { sections?: unknown; junctionPoints?: unknown };
  const out: Record<string, unknown> = { ...(edge as object) };
  if (Array.isArray(sections)) {
    out.sections = sections.map((s: unknown) => {
      if (!s || typeof s !== 'object') return s;
      const { startPoint, endPoint, bendPoints } = s as Record<string, unknown>;
      return {
        ...(s as object),
        startPoint: moved(startPoint, by),
        endPoint: moved(endPoint, by),
        ...(Array.isArray(bendPoints) ? { bendPoints: bendPoints.map((b: unknown) => moved(b, by)) } : {}),
      };
    });
  }
  if (Array.isArray(junctionPoints)) out.junctionPoints = junctionPoints.map((p: unknown) => moved(p, by));
  return out;
}

/**
 * One answer from the parts' answers, each part moved to its place; nodes and connections in the order of
 * the whole request, so the answer reads as the engine's answer for the whole chart.
 */
export function joinParts(request: LayoutRequest, answers: readonly unknown[]) {
  const sizes = answers.map((a) => partSize((a ?? {}) as PartAnswer));
  const places = placeParts(sizes);
  const nodes = new Map<string, unknown>();
  const routes = new Map<string, unknown>();
  answers.forEach((a, i) => {
    const answer = (a ?? {}) as PartAnswer;
    const by = places[i]!;
    for (const child of Array.isArray(answer.children) ? (answer.children as { id?: unknown }[]) : []) {
      if (child && typeof child.id === 'string') nodes.set(child.id, moved(child, by));
    }
    for (const edge of Array.isArray(answer.edges) ? (answer.edges as { id?: unknown }[]) : []) {
      if (edge && typeof edge.id === 'string') routes.set(edge.id, movedEdge(edge, by));
    }
  });
  const width = places.reduce((w, p, i) => Math.max(w, p.x + sizes[i]!.width), 0);
  const height = places.reduce((h, p, i) => Math.max(h, p.y + sizes[i]!.height), 0);
  return {
    id: 'root',
    x: 0,
    y: 0,
    width,
    height,
    children: request.children.flatMap((c) => (nodes.has(c.id) ? [nodes.get(c.id)] : [])),
    edges: request.edges.flatMap((e) => (routes.has(e.id) ? [routes.get(e.id)] : [])),
  };
}

/**
 * The engine's answer for the request, laid out one connected part at a time. Fails as soon as the
 * engine fails on any part (a part too large for it included), so nothing is applied.
 */
export async function layoutInParts(engine: LayoutEngine, request: LayoutRequest): Promise<unknown> {
  const parts = splitRequest(request);
  if (parts.length === 1) return engine.layout(parts[0]!);
  const answers = await Promise.all(
    parts.map((part) =>
      part.children.length === 1 && part.edges.length === 0
        ? Promise.resolve(loneNodeAnswer(part.children[0]!))
        : engine.layout(part),
    ),
  );
  return joinParts(request, answers);
}
