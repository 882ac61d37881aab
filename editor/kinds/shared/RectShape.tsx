// The rounded rectangle shared by process, Start and End nodes; each kind gives its handles and text.
import { memo, useMemo, type FunctionComponent } from 'react';
import type { NodeProps } from '@xyflow/react';
import type { HandleDef } from '../../drawing/handles';
import { NodeHandles } from '../../drawing/nodes/NodeHandles';
import { NodeLabel, useNodeShape } from '../../drawing/nodes/nodeShape';
import { useCanvasPort } from '../../drawing/port';
import { rectLines } from './rect';

interface RectLook {
  handles: readonly HandleDef[];
  fallbackText: string;
}

function RectShape({
  id,
  data,
  selectable,
  look,
}: {
  id: string;
  data: Record<string, unknown>;
  selectable: boolean;
  look: RectLook;
}) {
  const { colours, label, onClick } = useNodeShape(id, data, selectable);
  // Broken into lines with the export's text metrics, so both draw the same lines (a long word too).
  const port = useCanvasPort();
  const lines = useMemo(
    () => rectLines(data.label, look.fallbackText, port.textMetrics()),
    [data.label, look.fallbackText, port],
  );
  return (
    <div
      className="plotmarch-node plotmarch-rect"

      onClick={onClick}
      style={{
        background: colours.fill,
        color: colours.text,
        border: `1px ${colours.dashed ? 'dashed' : 'solid'} ${colours.border}`,
      }}
    >
      <NodeLabel
        label={label}
        fallback={look.fallbackText}
        text={data.label}
        lines={lines}
        fieldClassName="plotmarch-node-field"
      />
      <NodeHandles nodeId={id} handles={look.handles} />
    </div>
  );
}

/** The canvas component of a rectangle kind, named `name` in the React tools. */
export function rectComponent(name: string, look: RectLook): FunctionComponent<NodeProps> {
  const Component = memo((props: NodeProps) => (
    <RectShape id={props.id} data={props.data} selectable={props.selectable !== false} look={look} />
  ));
  Component.displayName = name;
  return Component;
}
