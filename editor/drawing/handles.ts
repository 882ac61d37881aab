// Connection points: their description, looks, attach points and "in use" test. Which handles a node
// has is its kind's (see `kinds/`).
import { HANDLE_STYLES, type HandleStyle } from '../model/records';
import { beyondSide, type Point, type Side } from './geometry';

export type HandleRole = 'source' | 'target';

export interface HandleDef {
  id: string | null;
  role: HandleRole;
  side: Side;
}

export interface HandleLook {
  inner: number;
  fill: string;
  borderWidth: number;
  borderColor: string;
  /** Outer diameter. */
  size: number;
}

const LOOKS: Record<HandleStyle, HandleLook> = {
  'solid-black': { inner: 8, fill: '#333', borderWidth: 2, borderColor: '#fff', size: 12 },
  'hollow-black': { inner: 6, fill: '#fff', borderWidth: 1.5, borderColor: '#333', size: 9 },
  'light-gray': { inner: 8, fill: '#e2e8f0', borderWidth: 2, borderColor: '#fff', size: 12 },
};

export function handleLook(style: unknown): HandleLook {
  return (HANDLE_STYLES as readonly unknown[]).includes(style) ? LOOKS[style as HandleStyle] : LOOKS['solid-black'];
}

/** Handle centres sit 4 px outside the middle of their side. */
export const HANDLE_GAP = 4;

/** The middle of a side of the node's box: where the outline meets it, unless the shape says otherwise. */
export function sideMiddle(side: Side, width: number, height: number): Point {
  switch (side) {
    case 'top':
      return { x: width / 2, y: 0 };
    case 'bottom':
      return { x: width / 2, y: height };
    case 'left':
      return { x: 0, y: height / 2 };
    case 'right':
      return { x: width, y: height / 2 };
  }
}

/** The handle's centre, HANDLE_GAP beyond the outline's point on its side (`anchor`, by default the side's middle). */
export function handleCentre(side: Side, width: number, height: number, anchor?: Point): Point {
  return beyondSide(anchor ?? sideMiddle(side, width, height), side, HANDLE_GAP);
}

/** Where a connection meets the handle: the outer edge of its circle, relative to the node's box. */
export function attachPoint(side: Side, width: number, height: number, size: number, anchor?: Point): Point {
  return beyondSide(handleCentre(side, width, height, anchor), side, size / 2);
}

export interface EdgeEnds {
  source: string;
  target: string;
  sourceHandle?: string | null;
  targetHandle?: string | null;
}

/** Whether a connection uses the handle; absent or null names the handle without id, "" names none. */
export function handleInUse(
  edges: readonly EdgeEnds[],
  nodeId: string,
  handle: Pick<HandleDef, 'id' | 'role'>,
): boolean {
  return edges.some((edge) => {
    const node = handle.role === 'source' ? edge.source : edge.target;
    if (node !== nodeId) return false;
    const name = handle.role === 'source' ? edge.sourceHandle : edge.targetHandle;
    return handle.id === null ? name === undefined || name === null : name === handle.id;
  });
}

/** Every handle the connections use, as keys made by `usedKey`; one pass over the list for all nodes. */
export function usedHandles(edges: readonly EdgeEnds[]): Set<string> {
  const used = new Set<string>();
  const name = (h: string | null | undefined) => (h === undefined || h === null ? null : h);
  for (const edge of edges) {
    used.add(usedKey(edge.source, 'source', name(edge.sourceHandle)));
    used.add(usedKey(edge.target, 'target', name(edge.targetHandle)));
  }
  return used;
}

/** The key of a handle in `usedHandles`; "" stays distinct from the handle without id. */
export function usedKey(nodeId: string, role: HandleRole, id: string | null): string {
  return JSON.stringify([nodeId, role, id]);
}
