import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode } from '../model/records';
import { centredViewport, findMatches, matchCentre, stepMatch } from './find';

const node = (id: string, label: unknown, x = 0, y = 0): FlowNode =>
  ({ id, data: { label }, position: { x, y }, measured: { width: 100, height: 40 } }) as FlowNode;
const edge = (id: string, source: string, target: string, label?: unknown): FlowEdge =>
  ({ id, source, target, ...(label === undefined ? {} : { label }) }) as FlowEdge;

const nodes = [
  node('a', 'Check Stock', 0, 0),
  node('b', '检查库存', 200, 100),
  node('c', 'STOCKED?', 400, 0),
  node('d', 42),
];
const edges = [edge('e1', 'a', 'b', 'in stock'), edge('e2', 'b', 'c'), edge('e3', 'c', 'a', '库存不足')];

describe('findMatches', () => {
  it.each([
    ['any case, nodes before connections', 'stock', ['a', 'c', 'e1']],
    ['upper case query', 'CHECK', ['a']],
    ['Chinese, in nodes and connections', '库存', ['b', 'e3']],
    ['spaces around the query are ignored', '  stocked? ', ['c']],
    ['no match', 'ship', []],
    ['an empty query matches nothing', '', []],
    ['a blank query matches nothing', '   ', []],
    ['a label that is not text matches nothing', '42', []],
  ])('%s', (_name, query, ids) => {
    expect(findMatches(nodes, edges, query).map((m) => m.id)).toEqual(ids);
  });
});

describe('stepMatch', () => {
  it.each([
    [-1, 3, 1, 0],
    [-1, 3, -1, 2],
    [0, 3, 1, 1],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [0, 0, 1, -1],
  ] as const)('from %i of %i by %i → %i', (index, count, step, next) => {
    expect(stepMatch(index, count, step)).toBe(next);
  });
});

describe('where a match is', () => {
  it('is a node centre, or the middle between the two nodes of a connection', () => {
    expect(matchCentre(nodes, edges, { type: 'node', id: 'b' })).toEqual({ x: 250, y: 120 });
    expect(matchCentre(nodes, edges, { type: 'edge', id: 'e1' })).toEqual({ x: 150, y: 70 });
    expect(matchCentre(nodes, edges, { type: 'node', id: 'gone' })).toBeNull();
    expect(matchCentre(nodes, [edge('x', 'a', 'gone')], { type: 'edge', id: 'x' })).toBeNull();
  });

  it('puts the point in the middle of the visible area at the zoom given', () => {
    const view = centredViewport({ x: 250, y: 120 }, 2, 800, 600);
    expect({ x: 250 * view.zoom + view.x, y: 120 * view.zoom + view.y }).toEqual({ x: 400, y: 300 });
  });
});
