// Colour and dash rules of nodes and connections, read from their records.

export interface NodeColours {
  fill: string;
  text: string;
  border: string;
  dashed: boolean;
}

export const nonEmpty = (v: unknown): v is string => typeof v === 'string' && v !== '';

export function nodeColours(data: Record<string, unknown> | undefined): NodeColours {
  const filled = nonEmpty(data?.color);
  const color = filled ? (data?.color as string) : '';
  return {
    fill: filled ? color : '#fff',
    text: filled ? '#fff' : '#333',
    border: nonEmpty(data?.borderColor) ? data.borderColor : filled ? color : '#cbd5e1',
    dashed: data?.borderStyle === 'dashed',
  };
}

export interface EditableLook {
  stroke: string;
  strokeWidth: number;
  /** Dash pattern of the line, or undefined for a continuous one. */
  dash: string | undefined;
}

export function editableLook(
  selected: boolean,
  style: Record<string, unknown> | undefined,
  lineStyle: unknown,
  animated: boolean,
): EditableLook {
  const stroke = selected ? '#2196F3' : nonEmpty(style?.stroke) ? style.stroke : '#555';
  const dash = lineStyle === 'dashed' ? '8 4' : lineStyle === 'dotted' ? '2 4' : animated ? '5 5' : undefined;
  return { stroke, strokeWidth: selected ? 2 : 1.5, dash };
}
