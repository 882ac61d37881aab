import { describe, expect, it } from 'vitest';
import { canvasPortOf } from './canvasPort';
import { EditorStore } from './store';
import { FakeClock, FakeHost, MemorySettings } from './testDoubles';

describe('canvasPortOf', () => {
  it('turns label commits into updates of the label alone, each one step of its own', () => {
    const store = new EditorStore({
      host: new FakeHost(),
      clock: new FakeClock(new Date(2025, 2, 14, 9, 30, 5)),
      setTitle: () => undefined,
      settings: new MemorySettings(),
    });
    const port = canvasPortOf(store);
    const before = store.getSnapshot();
    port.commitNodeLabel('1', '');
    port.commitEdgeLabel('e1-2', '下一步');
    const s = store.getSnapshot();
    expect(s.nodes.find((n) => n.id === '1')?.data).toEqual({
      ...before.nodes.find((n) => n.id === '1')?.data,
      label: '',
    });
    expect(s.edges.find((e) => e.id === 'e1-2')).toEqual({
      ...before.edges.find((e) => e.id === 'e1-2'),
      label: '下一步',
    });
    expect(s.nodes.filter((n) => n.id !== '1')).toEqual(before.nodes.filter((n) => n.id !== '1'));
    // The same text again is still a commit: a step of its own, as typing the same text and leaving is.
    port.commitNodeLabel('1', '');
    expect(store.undo()).toBe(true);
    expect(store.undo()).toBe(true);
    expect(store.getSnapshot().edges).toEqual(before.edges);
    expect(store.undo()).toBe(true);
    expect(store.getSnapshot().nodes).toEqual(before.nodes);
    expect(store.undo()).toBe(false);
  });
});
