import { describe, expect, it, vi } from 'vitest';
import { handleKey, installWindowListeners, type KeyPress } from './windowListeners';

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
