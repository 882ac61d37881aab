import { describe, expect, it, vi } from 'vitest';
import { LabelEditRequests } from './labelEditRequests';

describe('label edit requests', () => {
  it('opens a drawn component at once, and only the one named', () => {
    const requests = new LabelEditRequests();
    const a = vi.fn();
    const edgeA = vi.fn();
    requests.watch('node', 'a', a);
    requests.watch('edge', 'a', edgeA);
    requests.request('node', 'a');
    expect([a.mock.calls.length, edgeA.mock.calls.length]).toEqual([1, 0]);
  });

  it('keeps a request for a component not drawn yet, also across a redraw, until its editor closes', () => {
    const requests = new LabelEditRequests();
    requests.request('node', 'new');
    const open = vi.fn();
    const stop = requests.watch('node', 'new', open);
    expect(open).toHaveBeenCalledTimes(1);
    // Drawn to be measured, gone outside the view, drawn again before the editor closed: it opens again.
    stop();
    const again = requests.watch('node', 'new', open);
    expect(open).toHaveBeenCalledTimes(2);
    requests.done('node', 'new');
    again();
    requests.watch('node', 'new', open);
    expect(open).toHaveBeenCalledTimes(2);
  });

  it('forgets a waiting request that a newer one or a cancel replaced', () => {
    const requests = new LabelEditRequests();
    const first = vi.fn();
    requests.request('node', 'a');
    requests.request('node', 'b');
    requests.watch('node', 'a', first);
    requests.request('edge', 'e');
    requests.cancel();
    const edge = vi.fn();
    requests.watch('edge', 'e', edge);
    expect([first.mock.calls.length, edge.mock.calls.length]).toEqual([0, 0]);
  });

  it('a component that went away no longer opens', () => {
    const requests = new LabelEditRequests();
    const open = vi.fn();
    requests.watch('node', 'a', open)();
    requests.request('node', 'a');
    expect(open).not.toHaveBeenCalled();
  });
});
