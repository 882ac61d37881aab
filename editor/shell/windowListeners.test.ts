import { describe, expect, it, vi } from 'vitest';
import { installWindowListeners } from './windowListeners';

function commands() {
  return { handleKey: vi.fn(), updateNode: vi.fn(), updateEdge: vi.fn() };
}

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

  it('hands every key press to the key handler until removed', () => {
    const target = new EventTarget();
    const c = commands();
    const remove = installWindowListeners(target, c);
    target.dispatchEvent(new Event('keydown'));
    remove();
    target.dispatchEvent(new Event('keydown'));
    expect(c.handleKey).toHaveBeenCalledTimes(1);
  });
});
