// A key as data: the one declaration a command's key handler and its shortcut text are both made from.
// Plain functions, so the kinds (a creation key) and the editor's commands declare keys the same way.

/** The parts of a key press a chord reads. */
export interface ChordPress {
  key: string;
  /** The physical key, when known. */
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey?: boolean;
}

/** Held, not held, or either. */
export type ModifierRule = boolean | 'any';

export interface KeyChord {
  /** The key names (`KeyboardEvent.key`) that count, e.g. both cases of a letter. */
  readonly keys: readonly string[];
  /** A physical key that counts when the engine names no key (`Unidentified`): Shift+Tab on WebKitGTK. */
  readonly code?: string;
  /** Ctrl, or ⌘ on a Mac keyboard; not held when left out. */
  readonly mod?: ModifierRule;
  /** Not held when left out. */
  readonly shift?: ModifierRule;
  /** Not held when left out. */
  readonly alt?: ModifierRule;
}

export type KeyPlatform = 'mac' | 'other';

const ARROWS = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'];

function holds(rule: ModifierRule | undefined, held: boolean): boolean {
  return rule === 'any' || (rule ?? false) === held;
}

/** Whether a key press is the chord. */
export function matchesChord(chord: KeyChord, press: ChordPress): boolean {
  const named =
    chord.keys.includes(press.key) ||
    (chord.code !== undefined && press.key === 'Unidentified' && press.code === chord.code);
  return (
    named &&
    holds(chord.mod, press.ctrlKey || press.metaKey) &&
    holds(chord.shift, press.shiftKey) &&
    holds(chord.alt, press.altKey ?? false)
  );
}

/** Modifier + letter, either case; Shift held or not as `shift` says, Alt either way. */
export function modLetter(letter: string, shift = false): KeyChord {
  return { keys: [letter.toLowerCase(), letter.toUpperCase()], mod: true, shift, alt: 'any' };
}

/** The four arrow keys with the given modifiers. */
export function arrows(mods: Pick<KeyChord, 'mod' | 'shift' | 'alt'> = {}): KeyChord {
  return { keys: ARROWS, ...mods };
}

/** The key's own name as shown: a letter in capitals, "Space", "Arrow" for the four arrows. */
function keyName(keys: readonly string[]): string {
  if (keys.length === ARROWS.length && keys.every((k) => ARROWS.includes(k))) return 'Arrow';
  const first = keys[0] ?? '';
  if (first === ' ') return 'Space';
  return first.length === 1 ? first.toUpperCase() : first;
}

/**
 * The chord as menus, tooltips and the shortcut sheet show it: "Ctrl+Shift+S" (a modifier allowed either
 * way is not named). On a Mac the modifiers are its symbols, written together: "⇧⌘S".
 */
export function chordText(chord: KeyChord, platform: KeyPlatform = 'other'): string {
  const name = keyName(chord.keys);
  if (platform === 'mac') {
    return `${chord.alt === true ? '⌥' : ''}${chord.shift === true ? '⇧' : ''}${chord.mod === true ? '⌘' : ''}${name}`;
  }
  const mods = [chord.mod === true && 'Ctrl', chord.alt === true && 'Alt', chord.shift === true && 'Shift'];
  return [...mods.filter(Boolean), name].join('+');
}

/** The platform whose key names the page shows, from the browser's own report. */
export function currentKeyPlatform(): KeyPlatform {
  const nav = typeof navigator === 'undefined' ? undefined : navigator;
  return nav && /Mac|iPhone|iPad/.test(nav.platform) ? 'mac' : 'other';
}
