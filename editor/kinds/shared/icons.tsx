// The outline icons of the creation buttons and the Shapes list, drawn in the current text colour.
import type { ReactNode } from 'react';

export function Outline({ size, stroke, children }: { size: number; stroke: number; children: ReactNode }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox={`0 0 ${size} ${size}`}
      fill="none"
      stroke="currentColor"
      strokeWidth={stroke}
      aria-hidden="true"
      focusable="false"
    >
      {children}
    </svg>
  );
}

/** An 18 px icon of one path. */
export function pathIcon(d: string, round = true) {
  const Icon = () => (
    <Outline size={18} stroke={2}>
      <path d={d} strokeLinecap={round ? 'round' : undefined} strokeLinejoin="round" />
    </Outline>
  );
  return Icon;
}
