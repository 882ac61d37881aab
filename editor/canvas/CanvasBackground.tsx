// The background pattern under the diagram; it pans and zooms with the viewport.
import { useViewportStore } from '@xyflow/react';
import { patternCell } from './background';

export function CanvasBackground({ variant, gap, size }: { variant: string; gap: number; size: number }) {
  const transform = useViewportStore((s) => s.transform);
  const cell = patternCell(variant, gap, size, { x: transform[0], y: transform[1], zoom: transform[2] });
  if (!cell) return null;
  return (
    <svg className="react-flow__background react-flow__container plotmarch-background" data-variant={variant}>
      <pattern
        id="plotmarch-pattern"
        x={cell.originX}
        y={cell.originY}
        width={cell.cell}
        height={cell.cell}
        patternUnits="userSpaceOnUse"
        patternTransform={`translate(${-cell.shift},${-cell.shift})`}
      >
        {cell.dot ? (
          <circle cx={cell.dot.cx} cy={cell.dot.cy} r={cell.dot.r} fill={cell.colour} />
        ) : (
          <path d={cell.path} stroke={cell.colour} strokeWidth={1} fill="none" />
        )}
      </pattern>
      <rect x="0" y="0" width="100%" height="100%" fill="url(#plotmarch-pattern)" />
    </svg>
  );
}
