// Outline icons of the toolbar, drawn in the current text colour.
import { Outline } from '../kinds/shared/icons';

export function SaveIcon() {
  return (
    <Outline size={14} stroke={1.2}>
      <path d="M11 13H3a1 1 0 01-1-1V2a1 1 0 011-1h5l3 3v8a1 1 0 01-1 1z" />
      <path d="M9 13V8H5v5M5 1v3h3" />
    </Outline>
  );
}

export function OpenIcon() {
  return (
    <Outline size={14} stroke={1.2}>
      <path d="M12 10v2a1 1 0 01-1 1H3a1 1 0 01-1-1V4a1 1 0 011-1h3l2 2h3a1 1 0 011 1v4z" />
    </Outline>
  );
}

export function LayoutIcon() {
  return (
    <Outline size={14} stroke={1.2}>
      <path d="M1 3h4M9 3h4M1 7h4M9 7h4M1 11h4M9 11h4" strokeLinecap="round" />
      <circle cx="7" cy="3" r="1.5" />
      <circle cx="7" cy="7" r="1.5" />
      <circle cx="7" cy="11" r="1.5" />
    </Outline>
  );
}

export function ExportIcon() {
  return (
    <Outline size={14} stroke={1.2}>
      <path d="M7 1v8M3 6l4 4 4-4M2 12h10" strokeLinecap="round" strokeLinejoin="round" />
    </Outline>
  );
}

export function NewIcon() {
  return (
    <Outline size={14} stroke={1.2}>
      <path d="M8 1H3a1 1 0 00-1 1v10a1 1 0 001 1h8a1 1 0 001-1V5L8 1z" />
      <path d="M8 1v4h4M7 7v4M5 9h4" strokeLinecap="round" />
    </Outline>
  );
}

export function UndoIcon() {
  return (
    <Outline size={14} stroke={1.2}>
      <path d="M4 2L1.5 4.5 4 7" strokeLinecap="round" strokeLinejoin="round" />
      <path d="M2 4.5h6.5a3.5 3.5 0 010 7H5" strokeLinecap="round" />
    </Outline>
  );
}

export function RedoIcon() {
  return (
    <Outline size={14} stroke={1.2}>
      <path d="M10 2l2.5 2.5L10 7" strokeLinecap="round" strokeLinejoin="round" />
      <path d="M12 4.5H5.5a3.5 3.5 0 000 7H9" strokeLinecap="round" />
    </Outline>
  );
}

// The zoom controls' pictures, in the canvas library's button size.
export function FitIcon() {
  return (
    <svg viewBox="0 0 32 32" aria-hidden="true">
      <path d="M2 11V2h9v3H5v6zm19-9h9v9h-3V5h-6zM2 21h3v6h6v3H2zm25 0h3v9h-9v-3h6z" />
    </svg>
  );
}

/** The lock: closed while `pressed` (the canvas is locked), open otherwise. */
export function PadlockIcon({ pressed = false }: { pressed?: boolean }) {
  return (
    <svg viewBox="0 0 25 32" aria-hidden="true">
      {pressed ? (
        <path d="M21 10.7h-1.5V7.6a7 7 0 1 0-14 0v3.1H4a2.7 2.7 0 0 0-2.7 2.7v14.9A2.7 2.7 0 0 0 4 31h17a2.7 2.7 0 0 0 2.7-2.7V13.4a2.7 2.7 0 0 0-2.7-2.7zM8.5 7.6a4 4 0 1 1 8 0v3.1h-8zM12.5 25a3.3 3.3 0 1 1 0-6.6 3.3 3.3 0 0 1 0 6.6z" />
      ) : (
        <path d="M21 10.7h-1.5V7.6A7.3 7.3 0 0 0 5.2 5.3l2.8 1a4.3 4.3 0 0 1 8.5 1.3v3.1H4a2.7 2.7 0 0 0-2.7 2.7v14.9A2.7 2.7 0 0 0 4 31h17a2.7 2.7 0 0 0 2.7-2.7V13.4a2.7 2.7 0 0 0-2.7-2.7zM12.5 25a3.3 3.3 0 1 1 0-6.6 3.3 3.3 0 0 1 0 6.6z" />
      )}
    </svg>
  );
}
