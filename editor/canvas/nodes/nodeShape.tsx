// What every node shape shares: colours, the in-place label editor and its text.
import { nodeColours, nonEmpty } from '../looks';
import { useInPlaceLabel, useLabelCommit } from '../labelEditor';
import { useSelectOnHandleClick } from './NodeHandles';

/** `selectable` is the node's, as the canvas hands it to the node's component. */
export function useNodeShape(id: string, data: Record<string, unknown>, selectable: boolean) {
  const commit = useLabelCommit('node', id);
  return {
    colours: nodeColours(data),
    label: useInPlaceLabel(data.label, commit),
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
  return label.editing ? (
    <input
      ref={label.fieldRef}
      className={fieldClassName}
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
