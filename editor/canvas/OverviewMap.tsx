// The overview map: the whole diagram in one bitmap drawn from the records, the view as a clear window
// in a dimmed cover. One canvas instead of an element per node, so moving a node costs the map one
// repaint every few frames while a drag is open, and one at once when it ends.
import { useEffect, useId, useMemo, useRef, useState, type CSSProperties } from 'react';
import { Panel, useShallow, useViewportStore, type ViewportStore } from '@xyflow/react';
import {
  MAP_HEIGHT,
  MAP_NODE_RADIUS,
  MAP_WIDTH,
  changedPlaces,
  mapFrame,
  mapRects,
  nodesBounds,
  paintMap,
  paintRects,
  sameFrame,
  type MapFrame,
  type MapNode,
} from './overviewMap';

/** The least time between two repaints while a drag is open. */
export const MAP_DRAG_INTERVAL_MS = 100;

const MAP_STYLE = {
  '--xy-minimap-background-color-props': '#fff',
  '--xy-minimap-mask-background-color-props': 'rgba(0, 0, 0, 0.1)',
} as CSSProperties;
const BITMAP_STYLE: CSSProperties = {
  position: 'absolute',
  left: 0,
  top: 0,
  width: MAP_WIDTH,
  height: MAP_HEIGHT,
  pointerEvents: 'none',
};

const viewSelector = ({ transform, width, height }: ViewportStore) => ({ transform, width, height });

/**
 * The records the map shows: the latest at once, except while a drag is open, when a change waits for
 * the next frame at least `MAP_DRAG_INTERVAL_MS` after the last repaint.
 */
function useShownNodes<T>(nodes: T, dragging: boolean): T {
  const [shown, setShown] = useState(nodes);
  const latest = useRef(nodes);
  const lastShown = useRef(0);
  const pending = useRef<{ timer?: number; frame?: number }>({});
  if (!dragging && shown !== nodes) setShown(nodes);
  useEffect(() => {
    latest.current = nodes;
    if (!dragging || nodes === shown || pending.current.timer !== undefined || pending.current.frame !== undefined)
      return;
    const wait = Math.max(0, lastShown.current + MAP_DRAG_INTERVAL_MS - performance.now());
    pending.current.timer = window.setTimeout(() => {
      pending.current.timer = undefined;
      pending.current.frame = requestAnimationFrame(() => {
        pending.current.frame = undefined;
        lastShown.current = performance.now();
        setShown(latest.current);
      });
    }, wait);
  }, [nodes, dragging, shown]);
  useEffect(() => {
    const p = pending.current;
    return () => {
      if (p.timer !== undefined) clearTimeout(p.timer);
      if (p.frame !== undefined) cancelAnimationFrame(p.frame);
    };
  }, []);
  useEffect(() => {
    if (!dragging) lastShown.current = 0;
  }, [dragging]);
  return dragging ? shown : nodes;
}

export interface OverviewMapProps {
  nodes: readonly MapNode[];
  /** Whether a node drag is open: repaints are spaced out until it ends. */
  dragging: boolean;
  label: string;
}

/**
 * What a drag's repaints start from: a bitmap of every node but those the drag moved (`left`), painted
 * from the records at those places in `painted` for the frame and size it was made for.
 */
interface MapLayer {
  painted: readonly MapNode[];
  frame: MapFrame;
  pixels: number;
  pixelsHigh: number;
  left: Set<number>;
  image: HTMLCanvasElement | null;
  count: number;
}

/** More moved nodes than this share of all are painted whole. */
const LAYER_MOST_MOVED = 0.25;

export function OverviewMap({ nodes, dragging, label }: OverviewMapProps) {
  const shown = useShownNodes(nodes, dragging);
  // While a drag is open, a repaint puts the moved nodes over a kept bitmap of the others instead of
  // painting every node again; the repaint at its end paints them all in list order.
  const layer = useRef<MapLayer | null>(null);
  const lastPaint = useRef<Omit<MapLayer, 'left' | 'image' | 'count'> | null>(null);
  const dragOpen = useRef(dragging);
  useEffect(() => {
    dragOpen.current = dragging;
    // The drag's first repaint makes the layer from what the bitmap shows now.
    layer.current =
      dragging && lastPaint.current ? { ...lastPaint.current, left: new Set(), image: null, count: 0 } : null;
  }, [dragging]);
  const bounds = useMemo(() => nodesBounds(shown), [shown]);
  const { transform, width, height } = useViewportStore(useShallow(viewSelector));
  const [tx, ty, zoom] = transform;
  const view = useMemo(
    () => ({ x: -tx / zoom, y: -ty / zoom, width: width / zoom, height: height / zoom }),
    [tx, ty, zoom, width, height],
  );
  const frame = useMemo(() => mapFrame(bounds, view), [bounds, view]);
  const bitmap = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = bitmap.current;
    const context = canvas?.getContext('2d');
    if (!canvas || !context) return;
    const ratio = window.devicePixelRatio || 1;
    const pixels = Math.round(MAP_WIDTH * ratio);
    const pixelsHigh = Math.round(MAP_HEIGHT * ratio);
    if (canvas.width !== pixels) canvas.width = pixels;
    if (canvas.height !== pixelsHigh) canvas.height = pixelsHigh;
    const radius = (MAP_NODE_RADIUS * pixels) / frame.width;
    const kept = layer.current;
    const moved =
      dragOpen.current &&
      kept &&
      kept.pixels === pixels &&
      kept.pixelsHigh === pixelsHigh &&
      sameFrame(kept.frame, frame)
        ? changedPlaces(kept.painted, shown, shown.length * LAYER_MOST_MOVED)
        : null;
    let drawn: number;
    if (kept && moved) {
      const before = kept.left.size;
      for (const i of moved) kept.left.add(i);
      if (!kept.image || kept.left.size !== before) {
        // The others as they are now: a place changed since the layer was made is among those left out.
        kept.image ??= document.createElement('canvas');
        kept.image.width = pixels;
        kept.image.height = pixelsHigh;
        const staying = shown.filter((_, i) => !kept.left.has(i));
        const layerContext = kept.image.getContext('2d');
        kept.count = layerContext
          ? paintMap(layerContext, mapRects(staying, frame, pixels, pixelsHigh), pixels, pixelsHigh, radius)
          : 0;
      }
      const left = [...kept.left].sort((a, b) => a - b).map((i) => shown[i]!);
      context.clearRect(0, 0, pixels, pixelsHigh);
      context.drawImage(kept.image, 0, 0);
      drawn = kept.count + paintRects(context, mapRects(left, frame, pixels, pixelsHigh), radius);
      kept.painted = shown;
    } else {
      drawn = paintMap(context, mapRects(shown, frame, pixels, pixelsHigh), pixels, pixelsHigh, radius);
      layer.current = dragOpen.current
        ? { painted: shown, frame, pixels, pixelsHigh, left: new Set(), image: null, count: 0 }
        : null;
    }
    lastPaint.current = { painted: shown, frame, pixels, pixelsHigh };
    canvas.dataset.nodes = String(drawn);
    // Counts the paints, so a watcher (the benchmarks) sees the map change when no drawn node did.
    canvas.dataset.paints = String(Number(canvas.dataset.paints ?? 0) + 1);
  }, [shown, frame]);

  const margin = frame.scale * 5;
  const titleId = `plotmarch-minimap-${useId()}`;
  return (
    <Panel position="bottom-right" className="react-flow__minimap plotmarch-minimap" style={MAP_STYLE}>
      <canvas ref={bitmap} className="plotmarch-minimap-bitmap" style={BITMAP_STYLE} aria-hidden="true" />
      <svg
        width={MAP_WIDTH}
        height={MAP_HEIGHT}
        viewBox={`${frame.x} ${frame.y} ${frame.width} ${frame.height}`}
        className="react-flow__minimap-svg"
        role="img"
        aria-labelledby={titleId}
      >
        <title id={titleId}>{label}</title>
        <path
          className="react-flow__minimap-mask"
          d={`M${frame.x - margin},${frame.y - margin}h${frame.width + margin * 2}v${frame.height + margin * 2}h${-frame.width - margin * 2}z
        M${view.x},${view.y}h${view.width}v${view.height}h${-view.width}z`}
          fillRule="evenodd"
          pointerEvents="none"
        />
      </svg>
    </Panel>
  );
}
