// Edits by key through the editor state: one step each, the name typed into a grown node included.
import { describe, expect, it } from 'vitest';
import { nodeCreation } from '../kinds';
import { growFrom } from './keyboardEdits';
import { EditorStore } from './store';
import { FakeClock, FakeHost, MemorySettings } from './testDoubles';

function grownStore() {
  const store = new EditorStore({
    host: new FakeHost(),
    clock: new FakeClock(new Date(2026, 0, 1, 9, 0, 0)),
    alert: () => undefined,
    log: () => undefined,
    setTitle: () => undefined,
    settings: new MemorySettings(),
  });
  store.start();
  const s = () => store.getSnapshot();
  const grow = () => {
    const grown = growFrom(s().nodes, s().edges, s().nodeCounter, '2', 'down', nodeCreation('process'))!;
    store.applyKeyEdit(grown.nodes, grown.edges, grown.nodeCounter, grown.target);
    return grown.target;
  };
  return { store, s, grow };
}

describe('a node grown by key and named', () => {
  it('is one step: Undo takes back the name, the node and its connection together', () => {
    const { store, s, grow } = grownStore();
    const ids = () => [s().nodes.map((n) => `${n.id}:${String(n.data?.label)}`), s().edges.map((e) => e.id)];
    const before = ids();
    const id = grow();
    store.updateNode(id, { label: 'Pack' }, undefined, true);
    expect(s().hasEdits).toBe(true);
    store.undo();
    // Selection flags stay as they are after an undo; the records and connections are those before.
    expect(ids()).toEqual(before);
    store.redo();
    expect(s().nodes.find((n) => n.id === id)?.data?.label).toBe('Pack');
  });

  it.each<[string, (store: EditorStore, id: string) => void]>([
    ['another edit came between', (store) => store.updateNode('1', { label: 'Begin' }, undefined, true)],
    ['a later rename', (store, id) => store.updateNode(id, { label: 'Pack' }, undefined, true)],
  ])('the name is a step of its own when %s', (_, between) => {
    const { store, s, grow } = grownStore();
    const id = grow();
    between(store, id);
    store.updateNode(id, { label: 'Ship' }, undefined, true);
    store.undo();
    // The node is still there: only the last change was taken back.
    expect(s().nodes.some((n) => n.id === id)).toBe(true);
  });
});
