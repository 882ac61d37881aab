import { describe, expect, it } from 'vitest';
import { HandOver, type HandOverPreparers } from './handOver';
import { applyNodeChanges } from '../model/diagram';
import type { FlowNode, NodeChange } from '../model/records';

/** Records are numbers; preparing one takes a millisecond of a fake clock. */
function preparers(done = new Set<number>()) {
  let clock = 0;
  const order: string[] = [];
  const p: HandOverPreparers<number, number> = {
    prepared: (n) => done.has(n),
    prepareNode: (n) => {
      clock += 1;
      done.add(n);
      order.push(`n${n}`);
    },
    prepareEdge: (e) => {
      clock += 1;
      order.push(`e${e}`);
    },
    now: () => clock,
  };
  return { p, order, done };
}

const range = (from: number, count: number) => Array.from({ length: count }, (_, i) => from + i);

describe('handing a large drawing to the canvas in slices', () => {
  it('hands nodes first, then connections, a budget per frame, until the whole lists are shown', () => {
    const hand = new HandOver<number, number>(5, 10);
    const nodes = range(0, 12);
    const edges = range(100, 4);
    const { p, order } = preparers();
    expect(hand.check(nodes, edges, p)).toBe(true);
    // The first slice is prepared at once: five records' worth of the budget.
    expect(hand.shown(nodes, edges)).toEqual({ nodes: range(0, 5), edges: [] });
    expect(hand.step(nodes, edges, p)).toBe(false);
    expect(hand.step(nodes, edges, p)).toBe(false);
    expect(hand.shown(nodes, edges)).toEqual({ nodes, edges: range(100, 3) });
    expect(hand.step(nodes, edges, p)).toBe(true);
    expect(hand.active()).toBe(false);
    expect(hand.shown(nodes, edges)).toEqual({ nodes, edges });
    expect(order).toEqual([...nodes.map((n) => `n${n}`), ...edges.map((e) => `e${e}`)]);
  });

  it.each([
    ['a small list', range(0, 9), false],
    ['a list drawn before, whatever its length', range(0, 50), false],
    ['a large list never drawn', range(1000, 50), true],
  ])('%s: handed in slices %s', (_name, nodes, sliced) => {
    const hand = new HandOver<number, number>(5, 10);
    const { p } = preparers(new Set(range(0, 50)));
    expect(hand.check(nodes, [], p)).toBe(sliced);
    expect(hand.shown(nodes, []).nodes.length).toBe(sliced ? 5 : nodes.length);
  });

  it('prepares everything left at once when finished early (a press, a key, a save)', () => {
    const hand = new HandOver<number, number>(5, 10);
    const nodes = range(0, 30);
    const edges = range(100, 20);
    const { p, order } = preparers();
    hand.check(nodes, edges, p);
    hand.finish(nodes, edges, p);
    expect(hand.active()).toBe(false);
    expect(hand.shown(nodes, edges)).toEqual({ nodes, edges });
    expect(order).toHaveLength(50);
    expect(new Set(order).size).toBe(50);
  });

  it('starts again from the beginning when another large list replaces the one being handed (Open meanwhile)', () => {
    const hand = new HandOver<number, number>(5, 10);
    const { p, done } = preparers();
    const first = range(0, 40);
    hand.check(first, [], p);
    hand.step(first, [], p);
    hand.step(first, [], p);
    expect(hand.shown(first, []).nodes).toHaveLength(15);
    // The same records taking their sizes (all prepared) go on where the hand-over was.
    expect(hand.check(first, [], p)).toBe(true);
    expect(hand.shown(first, []).nodes).toHaveLength(15);
    const second = range(500, 40);
    expect(hand.check(second, [], p)).toBe(true);
    expect(hand.shown(second, []).nodes).toEqual(range(500, 5));
    while (!hand.step(second, [], p));
    // Nothing of the first document's rest was prepared.
    expect(range(15, 25).filter((n) => done.has(n))).toEqual([]);
  });

  it('hands at least one record a frame, however slow preparing is', () => {
    const hand = new HandOver<number, number>(0, 1);
    const { p } = preparers();
    const nodes = range(0, 3);
    hand.check(nodes, [7], p);
    let frames = 0;
    while (!hand.step(nodes, [7], p)) frames++;
    expect(frames).toBe(2);
  });
});

describe('lists changed in place', () => {
  const node = (i: number): FlowNode => ({ id: `n${i}`, position: { x: i, y: 0 } });
  const drawn = range(0, 50).map(node);
  const move = (id: string, x: number): NodeChange => ({ type: 'position', id, position: { x, y: 0 }, dragging: true });
  const records = (done: Set<FlowNode>): HandOverPreparers<FlowNode, number> => {
    let clock = 0;
    return {
      prepared: (n) => done.has(n),
      prepareNode: (n) => {
        clock += 1;
        done.add(n);
      },
      prepareEdge: () => undefined,
      now: () => clock,
    };
  };

  it('a long drag over a drawn list is taken at once on every frame', () => {
    const hand = new HandOver<FlowNode, number>(5, 10);
    const p = records(new Set(drawn));
    let nodes: readonly FlowNode[] = drawn;
    expect(hand.check(nodes, [], p)).toBe(false);
    // Each frame's moved record is new to the canvas; more frames than the hand-over's threshold.
    for (let x = 1; x <= 30; x++) {
      nodes = applyNodeChanges(nodes, [move('n7', x)]);
      expect(hand.check(nodes, [], p)).toBe(false);
    }
  });

  it('many new records made in place still come in slices', () => {
    const hand = new HandOver<FlowNode, number>(5, 10);
    const p = records(new Set(drawn));
    expect(hand.check(drawn, [], p)).toBe(false);
    const resized = applyNodeChanges(
      drawn,
      range(0, 12).map((i) => ({ type: 'dimensions', id: `n${i}`, dimensions: { width: 150, height: 48 } })),
    );
    expect(hand.check(resized, [], p)).toBe(true);
  });
});
