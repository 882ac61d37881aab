// The editor's own connection drawing: curve, dash pattern, end markers and the editable label.
import { memo, useCallback, useEffect, useRef, type MouseEvent } from 'react';
import { EdgeLabelRenderer, type EdgeProps } from '@xyflow/react';
import { connectionCurve, type Side } from '../../drawing/geometry';
import { editableLook } from '../../drawing/looks';
import { spreadPoint } from '../../drawing/spread';
import { fieldRows, useInPlaceLabel, useLabelCommit, useLabelRequests } from '../../drawing/labelEditor';
import { labelLines } from '../../drawing/textLayout';
import { labelFieldName } from '../../drawing/ariaTexts';
import { applySelectionChanges, useCanvasPort } from '../../drawing/port';
import { itemClickSelection } from '../../drawing/selectionPolicy';
import { routePoints } from '../../model/routes';
import { routedLine } from './route';
import { MARKER_SHAPES, markerFill, markerPolygon, markersFor, polygonPoints, type MarkerShape } from './markers';

function Marker({
  shape,
  end,
  side,
  which,
  colour,
}: {
  shape: MarkerShape;
  end: { x: number; y: number };
  side: Side;
  which: 'source' | 'target';
  colour: string;
}) {
  const def = MARKER_SHAPES[shape];
  return (
    <polygon
      className={`plotmarch-marker plotmarch-marker-${which}`}
      data-shape={shape}
      points={polygonPoints(markerPolygon(shape, end, side, which))}
      fill={markerFill(shape, colour)}
      stroke={colour}
      strokeWidth={def.strokeWidth}
      strokeLinejoin="round"
    />
  );
}

function EdgeLabel({
  id,
  label,
  x,
  y,
  selectable,
}: {
  id: string;
  label: unknown;
  x: number;
  y: number;
  selectable: boolean;
}) {
  const port = useCanvasPort();
  const commit = useLabelCommit('edge', id);
  const editor = useInPlaceLabel(label, commit);
  useLabelRequests('edge', id, editor.open, editor.editing);
  const text = typeof label === 'string' ? label : '';

  // The canvas's double-click zoom listens further up and stops the event there, so the label listens
  // on itself, and keeps the double-click that opens its editor from zooming as well.
  const box = useRef<HTMLDivElement>(null);
  const { editing, open } = editor;
  useEffect(() => {
    const element = box.current;
    if (!element || editing) return;
    const onDoubleClick = (event: Event) => {
      event.stopPropagation();
      open();
    };
    element.addEventListener('dblclick', onDoubleClick);
    return () => element.removeEventListener('dblclick', onDoubleClick);
  }, [editing, open]);

  // Clicking the label selects the connection as a click on its line would.
  const onClick = useCallback(
    (event: MouseEvent) => {
      if (!selectable) return;
      event.stopPropagation();
      applySelectionChanges(port, itemClickSelection(port.nodes(), port.edges(), { type: 'edge', id }, event));
    },
    [id, port, selectable],
  );

  return (
    <EdgeLabelRenderer>
      <div
        className={`plotmarch-edge-label${editor.editing ? ' editing' : text === '' ? ' empty' : ''}`}
        data-edge-id={id}
        style={{ transform: `translate(-50%, -50%) translate(${x}px, ${y}px)` }}
        ref={box}
        onClick={onClick}
      >
        {editor.editing ? (
          <textarea
            ref={editor.fieldRef}
            aria-label={labelFieldName(port.settings().language)}
            className="plotmarch-edge-field nopan"
            rows={fieldRows(editor.text)}
            value={editor.text}
            onChange={(e) => editor.setText(e.target.value)}
            onKeyDown={editor.onKeyDown}
            onBlur={editor.finish}
          />
        ) : (
          labelLines(text).join('\n')
        )}
      </div>
    </EdgeLabelRenderer>
  );
}

export const EditableEdge = memo((props: EdgeProps) => {
  const source = { x: props.sourceX, y: props.sourceY };
  const sourceSide = props.sourcePosition as Side;
  const targetSide = props.targetPosition as Side;
  const data = (props.data ?? {}) as Record<string, unknown>;
  // A laid-out connection follows its stored route (the layout spreads its ends); others entering the
  // same point end side by side (see `arrowSpread`).
  const route = routePoints(props);
  const offset = !route && typeof data.spread === 'number' ? data.spread : 0;
  const target = spreadPoint({ x: props.targetX, y: props.targetY }, targetSide, offset);
  const curve = route
    ? routedLine(route, source, sourceSide, target, targetSide)
    : { ...connectionCurve(source, sourceSide, target, targetSide), start: source, end: target };
  const style = (props.style ?? {}) as Record<string, unknown>;
  const look = editableLook(!!props.selected, style, data.lineStyle, !!props.animated);
  const markers = markersFor(data.markerType);
  const { stroke: _stroke, ...otherStyle } = style;
  return (
    <>
      <path
        className={`react-flow__edge-path plotmarch-edge-line${props.animated ? ' plotmarch-animated' : ''}`}
        d={curve.path}
        fill="none"
        style={{ stroke: look.stroke, strokeWidth: look.strokeWidth, strokeDasharray: look.dash, ...otherStyle }}
      />
      <path className="react-flow__edge-interaction" d={curve.path} fill="none" strokeOpacity={0} strokeWidth={20} />
      {markers.target && (
        <Marker shape={markers.target} end={curve.end} side={targetSide} which="target" colour={look.stroke} />
      )}
      {markers.source && (
        <Marker shape={markers.source} end={curve.start} side={sourceSide} which="source" colour={look.stroke} />
      )}
      <EdgeLabel
        id={props.id}
        label={props.label}
        x={curve.label.x}
        y={curve.label.y}
        selectable={props.selectable !== false}
      />
    </>
  );
});
EditableEdge.displayName = 'EditableEdge';
