// The "Keyboard shortcuts" sheet: every command of the registry that has a key, with that key, and the
// canvas's own keys. A modal dialog: the focus stays inside it; Escape or Close shuts it and gives the
// focus back to where it was.
import { useEffect, useRef, type KeyboardEvent } from 'react';
import type { CommandRegistry } from './commands';
import type { UiKey } from './strings';
import { arrows, chordText, type KeyChord } from '../model/keyChord';

/** Keys the canvas and the label editor answer themselves, beside the registry's. */
export const CANVAS_KEYS: readonly [UiKey, readonly KeyChord[]][] = [
  ['keyMoveNodes', [arrows(), arrows({ shift: true })]],
  ['keySelectFocused', [{ keys: ['Enter'] }, { keys: [' '] }]],
  ['keyLineBreak', [{ keys: ['Enter'], shift: true }]],
  ['keyDeselect', [{ keys: ['Escape'] }]],
];

/** The sheet's rows: the commands with a key, in registry order, with every key; then the canvas's own keys. */
export function shortcutRows(commands: CommandRegistry, t: (key: UiKey) => string): [string, string][] {
  const rows: [string, string][] = commands
    .all()
    .filter((c) => c.keys?.length)
    .map((c) => [t(c.label), commands.keysOf(c.id).join(', ')]);
  const canvas = CANVAS_KEYS.map(([key, chords]): [string, string] => [
    t(key),
    chords.map((chord) => chordText(chord, commands.platform)).join(', '),
  ]);
  return [...rows, ...canvas];
}

export function ShortcutSheet({
  commands,
  t,
  onClose,
}: {
  commands: CommandRegistry;
  t: (key: UiKey) => string;
  onClose(): void;
}) {
  const closeButton = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    closeButton.current?.focus();
    return () => before?.focus({ preventScroll: true });
  }, []);
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    } else if (e.key === 'Tab') {
      // One focusable control: the focus stays on it.
      e.preventDefault();
      closeButton.current?.focus();
    }
  };
  return (
    <div className="pm-sheet-backdrop" onClick={onClose}>
      <div
        className="pm-sheet"
        role="dialog"
        aria-modal="true"
        aria-labelledby="pm-sheet-title"
        onClick={(e) => e.stopPropagation()}
        onKeyDown={onKeyDown}
      >
        <h2 id="pm-sheet-title" className="pm-sheet-title">
          {t('shortcutsTitle')}
        </h2>
        <table className="pm-sheet-table">
          <thead>
            <tr>
              <th scope="col">{t('shortcutCommand')}</th>
              <th scope="col">{t('shortcutKey')}</th>
            </tr>
          </thead>
          <tbody>
            {shortcutRows(commands, t).map(([name, keys]) => (
              <tr key={name}>
                <td>{name}</td>
                <td>
                  <kbd>{keys}</kbd>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
        <button ref={closeButton} type="button" className="pm-sheet-close" onClick={onClose}>
          {t('close')}
        </button>
      </div>
    </div>
  );
}
