import { describe, expect, it } from 'vitest';
import { arrows, chordText, matchesChord, modLetter, type ChordPress, type KeyChord } from './keyChord';

const press = (key: string, mods: Partial<Omit<ChordPress, 'key'>> = {}): ChordPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

describe('a key chord', () => {
  const tab: KeyChord = { keys: ['Tab'], code: 'Tab', shift: 'any' };
  it.each<[string, KeyChord, ChordPress, boolean]>([
    ['Ctrl+letter', modLetter('s'), press('s', { ctrlKey: true }), true],
    ['⌘+letter', modLetter('s'), press('s', { metaKey: true }), true],
    ['the letter with Caps Lock', modLetter('s'), press('S', { ctrlKey: true }), true],
    ['Ctrl+Alt+letter (Alt either way)', modLetter('s'), press('s', { ctrlKey: true, altKey: true }), true],
    ['Shift where the chord has none', modLetter('s'), press('S', { ctrlKey: true, shiftKey: true }), false],
    ['no Ctrl where the chord needs it', modLetter('s'), press('s'), false],
    ['a plain key with Ctrl', { keys: ['d', 'D'] }, press('d', { ctrlKey: true }), false],
    ['a plain key with Alt', { keys: ['d', 'D'] }, press('d', { altKey: true }), false],
    ['an arrow', arrows({ alt: true }), press('ArrowLeft', { altKey: true }), true],
    ['an arrow without its modifier', arrows({ alt: true }), press('ArrowLeft'), false],
    ['Shift either way, held', tab, press('Tab', { shiftKey: true }), true],
    ['the code of an unnamed key', tab, press('Unidentified', { code: 'Tab', shiftKey: true }), true],
    ['the code of a named key', tab, press('q', { code: 'Tab' }), false],
    ['another unnamed key', tab, press('Unidentified', { code: 'KeyA' }), false],
    ['an unnamed key without a code', { keys: ['x'] }, press('Unidentified'), false],
  ])('%s → %s', (_name, chord, event, matches) => {
    expect(matchesChord(chord, event)).toBe(matches);
  });

  it.each<[KeyChord, string, string]>([
    [modLetter('s'), 'Ctrl+S', '⌘S'],
    [modLetter('z', true), 'Ctrl+Shift+Z', '⇧⌘Z'],
    [{ keys: ['d', 'D'] }, 'D', 'D'],
    [{ keys: [' '], mod: true }, 'Ctrl+Space', '⌘Space'],
    [arrows({ mod: true, shift: true }), 'Ctrl+Shift+Arrow', '⇧⌘Arrow'],
    [arrows({ alt: true }), 'Alt+Arrow', '⌥Arrow'],
    [{ keys: ['?'], shift: 'any' }, '?', '?'],
    [{ keys: ['Enter'], shift: true }, 'Shift+Enter', '⇧Enter'],
    [{ keys: ['F2'] }, 'F2', 'F2'],
  ])('%j reads %j, on a Mac %j', (chord, other, mac) => {
    expect(chordText(chord)).toBe(other);
    expect(chordText(chord, 'mac')).toBe(mac);
  });
});
