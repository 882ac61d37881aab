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
