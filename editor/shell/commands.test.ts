import { describe, expect, it, vi } from 'vitest';
import { CommandRegistry, createEditorCommands, isTextField, type CommandContext, type KeyPress } from './commands';
import type { EditorStore } from './store';
import { uiText } from './strings';
import { modLetter, type KeyChord } from '../model/keyChord';

/** A store double that answers the commands' questions and records their calls. */
function fakeStore(opts: { canCopy?: boolean; canPaste?: boolean } = {}) {
  return {
    saveDocument: vi.fn(() => Promise.resolve()),
    saveDocumentAs: vi.fn(() => Promise.resolve()),
    openDocument: vi.fn(() => Promise.resolve()),
    canCopy: vi.fn(() => opts.canCopy ?? true),
    copySelection: vi.fn(() => true),
    canPaste: vi.fn(() => opts.canPaste ?? true),
    pasteClipboard: vi.fn(() => true),
    cutSelection: vi.fn(() => true),
    duplicateSelection: vi.fn(() => true),
    selectAll: vi.fn(),
    pointer: null,
    viewCentre: () => ({ x: 0, y: 0 }),
  };
}

function context(store: ReturnType<typeof fakeStore>): CommandContext {
  const services = { layout: vi.fn(), exportSvg: vi.fn(), exportPng: vi.fn(), copyImage: vi.fn(), about: vi.fn() };
  return { store: store as unknown as EditorStore, services };
}

function press(
  key: string,
  mods: Partial<Pick<KeyPress, 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey' | 'target'>> = {},
) {
  return { key, ctrlKey: false, metaKey: false, shiftKey: false, ...mods, preventDefault: vi.fn() };
}

const STORE_CALLS = [
  'saveDocument',
  'saveDocumentAs',
  'copySelection',
  'pasteClipboard',
  'cutSelection',
  'duplicateSelection',
  'selectAll',
] as const;

describe('the keys of the editor commands', () => {
  it.each([
    ['Ctrl+s', press('s', { ctrlKey: true }), 'saveDocument', true],
    ['Meta+s', press('s', { metaKey: true }), 'saveDocument', true],
    ['Ctrl+S with caps lock', press('S', { ctrlKey: true }), 'saveDocument', true],
    ['Ctrl+Shift+S', press('S', { ctrlKey: true, shiftKey: true }), 'saveDocumentAs', true],
    ['Meta+Shift+s', press('s', { metaKey: true, shiftKey: true }), 'saveDocumentAs', true],
    ['Ctrl+c copies and keeps the text copy', press('c', { ctrlKey: true }), 'copySelection', false],
    ['Ctrl+v pastes instead of text', press('v', { ctrlKey: true }), 'pasteClipboard', true],
    ['Ctrl+Shift+V is not paste', press('V', { ctrlKey: true, shiftKey: true }), null, false],
    ['Ctrl+Shift+C is not copy (it copies a picture)', press('C', { ctrlKey: true, shiftKey: true }), null, true],
    ['Ctrl+x cuts', press('x', { ctrlKey: true }), 'cutSelection', true],
    ['Ctrl+d duplicates instead of bookmarking', press('d', { ctrlKey: true }), 'duplicateSelection', true],
    ['Ctrl+a selects the diagram, not the page text', press('a', { ctrlKey: true }), 'selectAll', true],
    ['Meta+a', press('a', { metaKey: true }), 'selectAll', true],
    ['plain a', press('a'), null, false],
    ['plain s', press('s'), null, false],
    ['plain v', press('v'), null, false],
  ] as const)('%s', (_name, event, call, prevented) => {
    const store = fakeStore();
    createEditorCommands().runKeyPress(event, context(store));
    for (const name of STORE_CALLS) expect(store[name]).toHaveBeenCalledTimes(name === call ? 1 : 0);
    expect(event.preventDefault).toHaveBeenCalledTimes(prevented ? 1 : 0);
  });

  it.each([
    ['Ctrl+Shift+C', press('C', { ctrlKey: true, shiftKey: true }), 1],
    ['Ctrl+Shift+c', press('c', { ctrlKey: true, shiftKey: true }), 1],
    ['Ctrl+c', press('c', { ctrlKey: true }), 0],
    ['Ctrl+Shift+C in a text field', press('C', { ctrlKey: true, shiftKey: true, target: { tagName: 'TEXTAREA' } }), 0],
  ])('%s copies a picture %i times', (_name, event, times) => {
    const ctx = context(fakeStore());
    createEditorCommands().runKeyPress(event, ctx);
    expect(ctx.services.copyImage).toHaveBeenCalledTimes(times);
  });

  it('lets Ctrl+v paste text when there is nothing to paste, and Ctrl+c copy only text when nothing is selected', () => {
    const store = fakeStore({ canPaste: false, canCopy: false });
    const registry = createEditorCommands();
    const paste = press('v', { ctrlKey: true });
    registry.runKeyPress(paste, context(store));
    registry.runKeyPress(press('c', { ctrlKey: true }), context(store));
    expect(paste.preventDefault).not.toHaveBeenCalled();
    expect(store.pasteClipboard).not.toHaveBeenCalled();
    expect(store.copySelection).not.toHaveBeenCalled();
  });

  const input = (type: string) => ({ tagName: 'INPUT', type });
  it.each([
    ['a text input', input('text'), true],
    ['an input without type', { tagName: 'input', type: '' }, true],
    ['a number input', input('number'), true],
    ['a text area', { tagName: 'TEXTAREA' }, true],
    ['editable content', { tagName: 'DIV', isContentEditable: true }, true],
    ['a check box', input('checkbox'), false],
    ['a range slider', input('range'), false],
    ['a button', { tagName: 'BUTTON' }, false],
    ['the page', null, false],
  ])('in %s the copy, paste, cut, select-all and duplicate keys belong to the field: %s', (_name, target, field) => {
    expect(isTextField(target)).toBe(field);
    const store = fakeStore();
    const registry = createEditorCommands();
    const keys = ['c', 'v', 'x', 'a', 'd'].map((key) => press(key, { ctrlKey: true, target }));
    for (const key of keys) registry.runKeyPress(key, context(store));
    for (const name of [
      'copySelection',
      'pasteClipboard',
      'cutSelection',
      'selectAll',
      'duplicateSelection',
    ] as const) {
      expect(store[name]).toHaveBeenCalledTimes(field ? 0 : 1);
    }
    expect(keys[1].preventDefault).toHaveBeenCalledTimes(field ? 0 : 1);
    // Saving is the editor's wherever the focus is.
    const save = press('s', { ctrlKey: true, target });
    registry.runKeyPress(save, context(store));
    expect(store.saveDocument).toHaveBeenCalledTimes(1);
    expect(save.preventDefault).toHaveBeenCalledTimes(1);
  });
});

describe('CommandRegistry', () => {
  const command = (id: string, keys?: KeyChord[]) => ({
    id,
    label: 'save' as const,
    perform: vi.fn(),
    keys,
  });

  it('refuses an id registered twice', () => {
    const registry = createEditorCommands();
    expect(() => registry.register(command('save'))).toThrow('command "save" is registered twice');
    expect(() => new CommandRegistry([command('a'), command('a')])).toThrow('registered twice');
  });

  it.each([
    ['the same letter', [modLetter('s')], 'save'],
    ['the caps-lock letter written by hand', [{ keys: ['S'], mod: true }], 'save'],
    ['the shifted letter', [modLetter('S', true)], 'saveAs'],
    ['its second key', [{ keys: ['y'], mod: true }], 'redo'],
    ['a key whatever the modifiers', [{ keys: ['a'], mod: 'any', shift: 'any', alt: 'any' }], 'selectAll'],
    ['a key the canvas answers itself', [{ keys: ['Delete'] }], 'delete'],
    ['the key of a kind', [{ keys: ['d'] }], 'addDecisionNode'],
    ['Shift+Tab as WebKitGTK reports it, by its code', [{ keys: ['F24'], code: 'Tab', shift: true }], 'walkItems'],
  ] as const)('refuses a second command claiming %s', (_name, keys, owner) => {
    const registry = createEditorCommands();
    expect(() => registry.register(command('other', [...keys]))).toThrow(
      `commands "${owner}" and "other" both claim the key`,
    );
    expect(registry.has('other')).toBe(false);
  });

  it('refuses two commands on any key, not only the usual ones', () => {
    expect(
      () => new CommandRegistry([command('a', [{ keys: ['F13'] }]), command('b', [{ keys: ['F13'], shift: 'any' }])]),
    ).toThrow('commands "a" and "b" both claim the key "F13"');
    expect(
      () => new CommandRegistry([command('a', [{ keys: ['F13'] }]), command('b', [{ keys: ['F13'], shift: true }])]),
    ).not.toThrow();
  });

  it('takes a command on a free key and runs it by id, key and enabled state', () => {
    const registry = createEditorCommands();
    const mine = { ...command('mine', [modLetter('q')]), enabled: vi.fn(() => false) };
    registry.register(mine);
    const ctx = context(fakeStore());
    expect(registry.run('mine', ctx)).toBe(false);
    registry.runKeyPress(press('q', { ctrlKey: true }), ctx);
    expect(mine.perform).not.toHaveBeenCalled();
    mine.enabled.mockReturnValue(true);
    registry.run('mine', ctx);
    registry.runKeyPress(press('q', { metaKey: true }), ctx);
    expect(mine.perform).toHaveBeenCalledTimes(2);
    expect(() => registry.run('nothing', ctx)).toThrow('no command "nothing"');
  });

  it('names every command in both languages', () => {
    for (const c of createEditorCommands().all()) {
      expect(uiText('en', c.label), c.id).not.toBe('');
      expect(uiText('zh', c.label), c.id).not.toBe('');
    }
  });
});
