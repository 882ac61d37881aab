// What every node shape shares: colours, the in-place label editor and its text.
import { nodeColours, nonEmpty } from '../looks';
import { fieldRows, useInPlaceLabel, useLabelCommit, useLabelRequests } from '../labelEditor';
import { useSelectOnHandleClick } from './NodeHandles';
import { labelFieldName } from '../ariaTexts';
import { useCanvasPort } from '../port';

/** `selectable` is the node's, as the canvas hands it to the node's component. */
export function useNodeShape(id: string, data: Record<string, unknown>, selectable: boolean) {
  const commit = useLabelCommit('node', id);
  const label = useInPlaceLabel(data.label, commit);
  useLabelRequests('node', id, label.open, label.editing);
  return {
    colours: nodeColours(data),
    label,
    onClick: useSelectOnHandleClick(id, selectable),
  };
}

/** The node's text, or its field while the label is being edited. */
export function NodeLabel({
  label,
  fallback,
  text,
  lines,
  fieldClassName,
}: {
  label: ReturnType<typeof useInPlaceLabel>;
  /** Shown when the label is empty. */
  fallback: string;
  text: unknown;
  /** The text already broken into lines, when the shape decides its own line breaks. */
  lines?: readonly string[];
  fieldClassName: string;
}) {
  const port = useCanvasPort();
  return label.editing ? (
    <textarea
      ref={label.fieldRef}
      aria-label={labelFieldName(port.settings().language)}
      className={fieldClassName}
      rows={fieldRows(label.text)}
      value={label.text}
      onChange={(e) => label.setText(e.target.value)}
      onKeyDown={label.onKeyDown}
      onPointerDown={label.onPointerDown}
      onBlur={label.finish}
    />
  ) : (
    <div className="plotmarch-node-text" onDoubleClick={label.open}>
      {lines ? lines.map((line, i) => <div key={i}>{line}</div>) : nonEmpty(text) ? text : fallback}
    </div>
  );
}
