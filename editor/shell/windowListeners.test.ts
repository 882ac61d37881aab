import { describe, expect, it, vi } from 'vitest';
import { installSessionListeners, installSettling, installWindowListeners, preventReloadKey } from './windowListeners';

function commands() {
  return { keyPressed: vi.fn() };
}

describe('installWindowListeners', () => {
  it('hands every key press to the key handler until removed', () => {
    const target = new EventTarget();
    const c = commands();
    const remove = installWindowListeners(target, c);
    target.dispatchEvent(new Event('keydown'));
    remove();
    target.dispatchEvent(new Event('keydown'));
    expect(c.keyPressed).toHaveBeenCalledTimes(1);
  });
});

describe('installSettling', () => {
  it('settles on each key and press before the key handlers see it, until removed', () => {
    const target = new EventTarget();
    const seen: string[] = [];
    const remove = installSettling(target, () => seen.push('settle'));
    installWindowListeners(target, {
      keyPressed: () => seen.push('key'),
      keyPressedEarly: () => seen.push('early key'),
    });
    target.dispatchEvent(new Event('keydown'));
    target.dispatchEvent(new Event('pointerdown'));
    target.dispatchEvent(new Event('wheel'));
    remove();
    target.dispatchEvent(new Event('pointerdown'));
    expect(seen).toEqual(['settle', 'key', 'early key', 'settle']);
  });
});

describe('preventReloadKey', () => {
  it.each<[string, string, { ctrlKey?: boolean; metaKey?: boolean; shiftKey?: boolean }, boolean]>([
    ['F5', 'F5', {}, true],
    ['Ctrl+R', 'r', { ctrlKey: true }, true],
    ['Ctrl+Shift+R', 'R', { ctrlKey: true, shiftKey: true }, true],
    ['Meta+R', 'r', { metaKey: true }, true],
    ['plain r', 'r', {}, false],
  ])('%s', (_name, key, mods, blocked) => {
    const event = { key, ctrlKey: false, metaKey: false, shiftKey: false, ...mods, preventDefault: vi.fn() };
    expect(preventReloadKey(event)).toBe(blocked);
    expect(event.preventDefault).toHaveBeenCalledTimes(blocked ? 1 : 0);
  });
});

describe('installSessionListeners', () => {
  it('ends typing steps on focus loss and hands the close request over as it comes', () => {
    const target = new EventTarget();
    const c = { sealHistory: vi.fn(), closeRequested: vi.fn((e: { preventDefault(): void }) => e.preventDefault()) };
    const remove = installSessionListeners(target, c);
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
