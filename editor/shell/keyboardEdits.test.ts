import { describe, expect, it } from 'vitest';
import { nodeCreation, type NodeCreation } from '../kinds';
import type { FlowEdge, FlowNode } from '../model/records';
import {
  growFrom,
  layoutConnection,
  nearestInDirection,
  nearestTo,
  selectionOrder,
  type Direction,
} from './keyboardEdits';

/** A measured 100 × 40 step whose centre is (cx, cy). */
const at = (id: string, cx: number, cy: number, type?: string): FlowNode => ({
  id,
  ...(type ? { type } : {}),
  data: { label: id },
  position: { x: cx - 50, y: cy - 20 },
  measured: { width: 100, height: 40 },
});

describe('the nearest node in an arrow direction', () => {
  // Around (0, 0): a right, b far right, c on the cone's edge up-right, d up-left just outside the upward
  // cone (inside the leftward one), e below.
  const nodes = [at('a', 200, 0), at('b', 600, 10), at('c', 150, -150), at('d', -101, -100), at('e', 0, 300)];
  it.each<[string, Direction, string | undefined]>([
    ['right: the nearest of those in the cone', 'right', 'a'],
    ['up: the cone edge counts, past it does not', 'up', 'c'],
    ['down', 'down', 'e'],
    ['left: just inside its cone', 'left', 'd'],
  ])('%s', (_, direction, expected) => {
    expect(nearestInDirection(nodes, { x: 0, y: 0 }, direction)?.id).toBe(expected);
  });

  it('leaves out the node it starts from and those past the reach; nothing there is nothing', () => {
    const from = at('from', 0, 0);
    expect(
      nearestInDirection([from, ...nodes], { x: 0, y: 0 }, 'right', { except: new Set(['from', 'a', 'c']) })?.id,
    ).toBe('b');
    expect(nearestInDirection(nodes, { x: 0, y: 0 }, 'right', { reach: 149 })).toBeUndefined();
    expect(nearestInDirection(nodes, { x: 0, y: 1000 }, 'down')).toBeUndefined();
  });

  it('without a start, takes the node nearest the point in any direction', () => {
    expect(nearestTo(nodes, { x: 590, y: 0 })?.id).toBe('b');
    expect(nearestTo([], { x: 0, y: 0 })).toBeUndefined();
  });
});

const process = nodeCreation('process');
const decisionCreation: NodeCreation = nodeCreation('decision');
/** A measured 150 × 48 step at (x, y). */
const step = (id: string, x: number, y: number, type?: string, data: FlowNode['data'] = { label: id }): FlowNode => ({
  id,
  ...(type ? { type } : {}),
  data,
  position: { x, y },
  measured: { width: 150, height: 48 },
  selected: id === 'p',
});
const ends = (e: FlowEdge) => [e.source, e.sourceHandle ?? null, e.target, e.targetHandle ?? null, e.label];

describe('growing the chart by key', () => {
  it.each<[string, Direction, FlowNode[], { x: number; y: number }, unknown[]]>([
    // Centre (175, 24) + 48 + 60 down: a 150 × 48 box centred at (175, 132), its corner (100, 108) to the grid.
    ['down: one step below, bottom to top', 'down', [], { x: 100, y: 100 }, ['p', null, 'node-1', null, undefined]],
    [
      'right: one step to the right, side to side',
      'right',
      [],
      { x: 320, y: 0 },
      ['p', 'right-out', 'node-1', 'left-in', undefined],
    ],
    ['left', 'left', [], { x: -100, y: 0 }, ['p', 'left-out', 'node-1', 'right-in', undefined]],
    // Nothing leaves a step at its top: the new node above leads into it.
    ['up: the new node leads into this one', 'up', [], { x: 100, y: -100 }, ['node-1', null, 'p', null, undefined]],
    [
      // Already connected from here, so not joined again: the new node goes past it.
      'a node in the way: the next free spot down and right',
      'down',
      [step('x', 100, 100)],
      { x: 160, y: 160 },
      ['p', null, 'node-1', null, undefined],
    ],
  ])('%s', (_, direction, others, position, edge) => {
    const before: FlowEdge[] = others.map((o) => ({ id: `p-${o.id}`, source: 'p', target: o.id }));
    const grown = growFrom([step('p', 100, 0), ...others], before, 1, 'p', direction, process)!;
    expect(grown.added).toBe(true);
    const made = grown.nodes.find((n) => n.id === grown.target)!;
    expect(made.position).toEqual(position);
    expect(grown.edges.slice(before.length).map(ends)).toEqual([edge]);
    expect(grown.nodes.filter((n) => n.selected === true).map((n) => n.id)).toEqual([grown.target]);
    expect(grown.nodeCounter).toBe(2);
  });

  it.each<[string, FlowEdge[], string]>([
    ['connects to a node already lying that way within two steps', [], 'q'],
    ['passes over one connected from here, to the next that way', [{ id: 'e', source: 'p', target: 'q' }], 'r'],
    ['passes over one connected to here (no loop back)', [{ id: 'e', source: 'q', target: 'p' }], 'r'],
    [
      'adds a node when every node that way is connected already',
      [
        { id: 'e', source: 'p', target: 'q' },
        { id: 'f', source: 'r', target: 'p' },
      ],
      'node-1',
    ],
  ])('%s', (_, edges, target) => {
    const nodes = [step('p', 100, 0), step('q', 120, 100), step('r', 60, 200)];
    const grown = growFrom(nodes, edges, 1, 'p', 'down', process)!;
    expect(grown.added).toBe(target === 'node-1');
    expect(grown.target).toBe(target);
    expect(grown.edges.at(-1)!.target).toBe(target);
  });

  it.each<[string, number, number, boolean]>([
    // Two steps down are 2 × (48 + 60) = 216 between centres.
    ['two steps down, well aside: still connected to', 240, 216, false],
    ['past two steps: a new node', 100, 220, true],
  ])('%s', (_, x, y, adds) => {
    const grown = growFrom([step('p', 100, 0), step('q', x, y)], [], 1, 'p', 'down', process)!;
    expect(grown.added).toBe(adds);
  });

  it.each<[Direction, string, string | undefined]>([
    ['left', 'left-out', 'Yes'],
    ['right', 'right-out', 'No'],
    ['down', 'bottom', undefined],
  ])('from a decision, %s leaves from its %s point with its branch label', (direction, _point, label) => {
    const decision: FlowNode = {
      id: 'd',
      type: 'condition',
      data: { label: 'In stock?', yesLabel: 'Yes', noLabel: 'No' },
      position: { x: 0, y: 0 },
      measured: { width: 140, height: 80 },
    };
    const grown = growFrom([decision], [], 1, 'd', direction, process)!;
    expect(grown.edges[0]!.label).toBe(label);
  });

  it('grows a decision from the given creation, and nothing from a missing node', () => {
    const grown = growFrom([step('p', 100, 0)], [], 7, 'p', 'down', decisionCreation)!;
    const made = grown.nodes.at(-1)!;
    expect([made.id, made.type, made.data?.label]).toEqual(['node-7', 'condition', 'Decision 7']);
    // A 140 × 80 diamond centred one step (48 + 60) below: corner (105, 92) to the grid.
    expect(made.position).toEqual({ x: 100, y: 100 });
    expect(growFrom([], [], 1, 'p', 'down', process)).toBeNull();
  });
});

describe('the points of a connection by key', () => {
  const decision: FlowNode = { ...at('d', 0, 0, 'condition'), measured: { width: 140, height: 80 } };
  it.each<[string, FlowNode, FlowNode, unknown[]]>([
    ['a step below: bottom to top', at('s', 0, 0), at('t', 0, 200), ['s', null, 't', null]],
    ['a step beside: still bottom to top', at('s', 0, 0), at('t', 300, 0), ['s', null, 't', null]],
    [
      'a decision with its target to the left: its left point',
      decision,
      at('t', -300, 50),
      ['d', 'left-out', 't', null],
    ],
    [
      'a decision with its target to the right: its right point',
      decision,
      at('t', 300, -50),
      ['d', 'right-out', 't', null],
    ],
    ['a decision with its target below: its bottom', decision, at('t', 100, 300), ['d', null, 't', null]],
  ])('%s', (_, source, target, expected) => {
    const c = layoutConnection(source, target);
    expect([c.source, c.sourceHandle, c.target, c.targetHandle]).toEqual(expected);
  });
});

describe('the order of selected nodes', () => {
  const flagged = (...ids: string[]) => ['a', 'b', 'c'].map((id) => ({ ...at(id, 0, 0), selected: ids.includes(id) }));
  it.each<[string, string[], string[], string[]]>([
    ['a node added to the selection comes last, though earlier in the list', ['c'], ['a', 'c'], ['c', 'a']],
    ['a deselected node leaves the order', ['c', 'a'], ['a'], ['a']],
    ['several newly selected at once: list order', [], ['a', 'c'], ['a', 'c']],
  ])('%s', (_, before, selected, expected) => {
    expect(selectionOrder(before, flagged(...selected))).toEqual(expected);
  });
});
