// The registry's undo, redo and New entries: their keys, and that a text field keeps Ctrl+Z.
import { describe, expect, it, vi } from 'vitest';
import { createEditorCommands, type CommandContext, type KeyPress } from './commands';
import type { EditorStore } from './store';
import { uiText } from './strings';

function context(opts: { canUndo?: boolean; canRedo?: boolean } = {}) {
  const store = {
    getSnapshot: () => ({ canUndo: opts.canUndo ?? true, canRedo: opts.canRedo ?? true }),
    undo: vi.fn(() => true),
    redo: vi.fn(() => true),
    newDocument: vi.fn(() => Promise.resolve()),
    uiText: (key: string) => key,
  };
  const services = { layout: vi.fn(), exportSvg: vi.fn(), exportPng: vi.fn(), about: vi.fn() };
  return { store, ctx: { store: store as unknown as EditorStore, services } as CommandContext };
}

const press = (key: string, mods: Partial<KeyPress> = {}) => ({
  key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  ...mods,
  preventDefault: vi.fn(),
});
const textField = { tagName: 'INPUT', type: 'text' };

describe('undo, redo and New in the command registry', () => {
  it.each<[string, ReturnType<typeof press>, 'undo' | 'redo' | 'newDocument' | null, boolean]>([
    ['Ctrl+Z', press('z', { ctrlKey: true }), 'undo', true],
    ['Meta+Z', press('z', { metaKey: true }), 'undo', true],
    ['Ctrl+Z with caps lock', press('Z', { ctrlKey: true }), 'undo', true],
    ['Ctrl+Shift+Z', press('Z', { ctrlKey: true, shiftKey: true }), 'redo', true],
    ['Ctrl+Y', press('y', { ctrlKey: true }), 'redo', true],
    ['Ctrl+N', press('n', { ctrlKey: true }), 'newDocument', true],
    ['Ctrl+N in a text field', press('n', { ctrlKey: true, target: textField }), 'newDocument', true],
    ["Ctrl+Z in a text field is the field's", press('z', { ctrlKey: true, target: textField }), null, false],
    ["Ctrl+Y in a text field is the field's", press('y', { ctrlKey: true, target: textField }), null, false],
    ['plain z', press('z'), null, false],
  ])('%s', (_name, event, call, prevented) => {
    const { store, ctx } = context();
    createEditorCommands().runKeyPress(event, ctx);
    for (const name of ['undo', 'redo', 'newDocument'] as const)
      expect(store[name]).toHaveBeenCalledTimes(name === call ? 1 : 0);
    expect(event.preventDefault).toHaveBeenCalledTimes(prevented ? 1 : 0);
  });

  it('with nothing to undo or redo the keys do nothing and the buttons are disabled', () => {
    const { store, ctx } = context({ canUndo: false, canRedo: false });
    const registry = createEditorCommands();
    registry.runKeyPress(press('z', { ctrlKey: true }), ctx);
    registry.runKeyPress(press('y', { ctrlKey: true }), ctx);
    expect(store.undo).not.toHaveBeenCalled();
    expect(store.redo).not.toHaveBeenCalled();
    expect(registry.isEnabled('undo', ctx)).toBe(false);
    expect(registry.isEnabled('redo', ctx)).toBe(false);
  });

  it.each([
    ['en', ['New', 'Undo', 'Redo']],
    ['zh', ['新建', '撤销', '重做']],
  ])('labels in %s', (language, texts) => {
    const registry = createEditorCommands();
    expect(['newDocument', 'undo', 'redo'].map((id) => uiText(language, registry.get(id).label))).toEqual(texts);
  });
});
