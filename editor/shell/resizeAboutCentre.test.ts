// A node whose size follows its text keeps its centre when its label changes, in the label's own step.
import { describe, expect, it } from 'vitest';
import { nodeKindOf } from '../kinds';
import { FIXED_TEXT } from '../drawing/testText';
import type { FlowNode } from '../model/records';
import { EditorStore } from './store';
import { FakeClock, FakeHost, MemorySettings } from './testDoubles';

// Every character half the font size wide.
const text = FIXED_TEXT;

function setup() {
  const store = new EditorStore({
    host: new FakeHost(),
    clock: new FakeClock(new Date(2025, 2, 14, 9, 30, 5)),
    settings: new MemorySettings(),
    alert: () => undefined,
    setTitle: () => undefined,
    textMetrics: () => text,
  });
  store.start();
  const node = (id: string) => store.getSnapshot().nodes.find((n) => n.id === id)!;
  return { store, node };
}

/** The centre of the node as its kind sizes it for its text. */
function centre(node: FlowNode) {
  const { measured: _m, ...bare } = node;
  const size = nodeKindOf(node.type).exportSize(bare as FlowNode, text);
  return { x: node.position.x + size.width / 2, y: node.position.y + size.height / 2, size };
}

const LONG = 'Check whether every item of the order is in stock before packing';

describe('a relabelled node keeps its centre', () => {
  it.each([
    ['a process step that grows by lines', '2', LONG],
    ['a decision that grows in both directions', '3', LONG],
    ['a decision given a Chinese label', '3', '检查订单中的每一件商品是否都有库存，然后再打包发货给客户'],
    ['a Start that shrinks back to one line', '1', 'Go'],
  ])('%s', (_name, id, label) => {
    const { store, node } = setup();
    if (id === '1') store.updateNode(id, { label: LONG }, undefined, true);
    const before = centre(node(id));
    store.updateNode(id, { label }, undefined, true);
    const after = centre(node(id));
    expect(after.size).not.toEqual(before.size);
    expect(after.x).toBeCloseTo(before.x, 6);
    expect(after.y).toBeCloseTo(before.y, 6);
  });

  it('leaves the position as it is when the size does not change', () => {
    const { store, node } = setup();
    const position = node('2').position;
    store.updateNode('2', { label: 'Pack' }, undefined, true);
    expect(node('2').position).toBe(position);
  });

  it('moves in the same history step as the label: one undo takes both back', () => {
    const { store, node } = setup();
    const before = node('3');
    store.updateNode('3', { label: LONG }, undefined, true);
    expect(node('3').position).not.toEqual(before.position);
    store.undo();
    expect(node('3').data?.label).toBe(before.data?.label);
    expect(node('3').position).toEqual(before.position);
    store.redo();
    expect(node('3').data?.label).toBe(LONG);
  });

  it('typing in the panel keeps the centre at every keystroke', () => {
    const { store, node } = setup();
    const start = centre(node('3'));
    for (let i = 1; i <= LONG.length; i += 7) {
      store.updateNode('3', { label: LONG.slice(0, i) });
      const now = centre(node('3'));
      expect(now.x).toBeCloseTo(start.x, 6);
      expect(now.y).toBeCloseTo(start.y, 6);
    }
  });
});
