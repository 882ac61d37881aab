import { describe, expect, it, vi } from 'vitest';
import {
  handleHistoryKey,
  handleKey,
  installHistoryListeners,
  installWindowListeners,
  type HistoryKeyPress,
  type KeyPress,
} from './windowListeners';

function commands(opts: { copied?: boolean; pasted?: boolean } = {}) {
  return {
    saveDocument: vi.fn(),
    saveDocumentAs: vi.fn(),
    copyNode: vi.fn(() => opts.copied ?? true),
    pasteNode: vi.fn(() => opts.pasted ?? true),
    updateNode: vi.fn(),
    updateEdge: vi.fn(),
  };
}

function press(key: string, mods: Partial<Pick<KeyPress, 'ctrlKey' | 'metaKey' | 'shiftKey'>>) {
  return { key, ctrlKey: false, metaKey: false, shiftKey: false, ...mods, preventDefault: vi.fn() };
}

describe('handleKey', () => {
  it.each([
    ['Ctrl+s', press('s', { ctrlKey: true }), 'saveDocument', true],
    ['Meta+s', press('s', { metaKey: true }), 'saveDocument', true],
    ['Ctrl+S with caps lock', press('S', { ctrlKey: true }), 'saveDocument', true],
    ['Ctrl+Shift+S', press('S', { ctrlKey: true, shiftKey: true }), 'saveDocumentAs', true],
    ['Meta+Shift+s', press('s', { metaKey: true, shiftKey: true }), 'saveDocumentAs', true],
    ['Ctrl+c copies and keeps the text copy', press('c', { ctrlKey: true }), 'copyNode', false],
    ['Ctrl+v pastes instead of text', press('v', { ctrlKey: true }), 'pasteNode', true],
    ['Ctrl+Shift+V is not paste', press('V', { ctrlKey: true, shiftKey: true }), null, false],
    ['Ctrl+C upper case is not copy', press('C', { ctrlKey: true, shiftKey: true }), null, false],
    ['plain s', press('s', {}), null, false],
    ['plain v', press('v', {}), null, false],
  ] as const)('%s', (_name, event, command, prevented) => {
    const c = commands();
    handleKey(event, c);
    for (const name of ['saveDocument', 'saveDocumentAs', 'copyNode', 'pasteNode'] as const) {
      expect(c[name]).toHaveBeenCalledTimes(name === command ? 1 : 0);
    }
    expect(event.preventDefault).toHaveBeenCalledTimes(prevented ? 1 : 0);
  });

  it('lets Ctrl+v paste text when the clipboard holds no node', () => {
    const event = press('v', { ctrlKey: true });
    handleKey(event, commands({ pasted: false }));
    expect(event.preventDefault).not.toHaveBeenCalled();
  });
});

describe('installWindowListeners', () => {
  it('turns label notifications into updates with only the label, and stops on removal', () => {
    const target = new EventTarget();
    const c = commands();
    const remove = installWindowListeners(target, c);
    target.dispatchEvent(new CustomEvent('node-label-update', { detail: { id: '1', label: '' } }));
    target.dispatchEvent(new CustomEvent('edge-label-update', { detail: { id: 'e1-2', label: '下一步' } }));
    target.dispatchEvent(new CustomEvent('node-label-update', { detail: { id: 1, label: 'x' } }));
    target.dispatchEvent(new CustomEvent('node-label-update'));
    expect(c.updateNode.mock.calls).toEqual([['1', { label: '' }]]);
    expect(c.updateEdge.mock.calls).toEqual([['e1-2', { label: '下一步' }]]);
    remove();
    target.dispatchEvent(new CustomEvent('node-label-update', { detail: { id: '1', label: 'y' } }));
    expect(c.updateNode).toHaveBeenCalledTimes(1);
  });
});

describe('handleHistoryKey', () => {
  const field = { tagName: 'INPUT', type: 'text' };
  const checkbox = { tagName: 'INPUT', type: 'checkbox' };
  const textarea = { tagName: 'TEXTAREA' };
  const key = (k: string, mods: Partial<HistoryKeyPress> = {}) =>
    ({ key: k, ctrlKey: false, metaKey: false, shiftKey: false, ...mods, preventDefault: vi.fn() }) as HistoryKeyPress & {
      preventDefault: ReturnType<typeof vi.fn>;
    };

  it.each<[string, HistoryKeyPress & { preventDefault: ReturnType<typeof vi.fn> }, 'undo' | 'redo' | 'newDocument' | null, boolean]>([
    ['Ctrl+Z', key('z', { ctrlKey: true }), 'undo', true],
    ['Meta+Z', key('z', { metaKey: true }), 'undo', true],
    ['Ctrl+Shift+Z', key('Z', { ctrlKey: true, shiftKey: true }), 'redo', true],
    ['Ctrl+Y', key('y', { ctrlKey: true }), 'redo', true],
    ['Ctrl+Z on a checkbox', key('z', { ctrlKey: true, target: checkbox as unknown as EventTarget }), 'undo', true],
    ['Ctrl+Z in a text field is the field\'s', key('z', { ctrlKey: true, target: field as unknown as EventTarget }), null, false],
    ['Ctrl+Y in a text area is the field\'s', key('y', { ctrlKey: true, target: textarea as unknown as EventTarget }), null, false],
    ['Ctrl+N', key('n', { ctrlKey: true }), 'newDocument', true],
    ['F5 does not reload', key('F5'), null, true],
    ['Ctrl+R does not reload', key('r', { ctrlKey: true }), null, true],
    ['Ctrl+Shift+R does not reload', key('R', { ctrlKey: true, shiftKey: true }), null, true],
    ['plain z', key('z'), null, false],
    ['Ctrl+Alt+Z', key('z', { ctrlKey: true, altKey: true }), null, false],
  ])('%s', (_name, event, command, prevented) => {
    const c = { undo: vi.fn(), redo: vi.fn(), newDocument: vi.fn() };
    handleHistoryKey(event, c);
    for (const name of ['undo', 'redo', 'newDocument'] as const) expect(c[name]).toHaveBeenCalledTimes(name === command ? 1 : 0);
    expect(event.preventDefault).toHaveBeenCalledTimes(prevented ? 1 : 0);
  });
});

describe('installHistoryListeners', () => {
  it('ends typing steps on focus loss and hands the close request over as it comes', () => {
    const target = new EventTarget();
    const c = { undo: vi.fn(), redo: vi.fn(), newDocument: vi.fn(), sealHistory: vi.fn(), closeRequested: vi.fn((e: Event) => e.preventDefault()) };
    const remove = installHistoryListeners(target, c);
    target.dispatchEvent(new Event('focusout'));
    const close = new Event('plotmarch:close-requested', { cancelable: true });
    target.dispatchEvent(close);
    expect(close.defaultPrevented).toBe(true);
    expect(c.sealHistory).toHaveBeenCalledTimes(1);
    remove();
    target.dispatchEvent(new Event('focusout'));
    expect(c.sealHistory).toHaveBeenCalledTimes(1);
  });
});
