// The overview map: the whole diagram in one bitmap drawn from the records, the view as a clear window
// in a dimmed cover. One canvas instead of an element per node, so moving a node costs the map one
// repaint every few frames while a drag is open, and one at once when it ends.
import { useEffect, useId, useMemo, useRef, useState, type CSSProperties } from 'react';
import { Panel, useShallow, useViewportStore, type ViewportStore } from '@xyflow/react';
import {
  MAP_HEIGHT,
  MAP_NODE_RADIUS,
  MAP_WIDTH,
  mapFrame,
  mapRects,
  nodesBounds,
  paintMap,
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

export function OverviewMap({ nodes, dragging, label }: OverviewMapProps) {
  const shown = useShownNodes(nodes, dragging);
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
    const rects = mapRects(shown, frame, pixels, pixelsHigh);
    const drawn = paintMap(context, rects, pixels, pixelsHigh, (MAP_NODE_RADIUS * pixels) / frame.width);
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
