import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode } from '../model/records';
import { pictureRecords } from './pictureRecords';

const node = (id: string, selected = false): FlowNode => ({ id, position: { x: 0, y: 0 }, data: {}, selected });
const edge = (id: string, source: string, target: string, selected = false): FlowEdge => ({
  id,
  source,
  target,
  selected,
});

describe('the records a picture of the selection draws', () => {
  const edges = [edge('ab', 'a', 'b'), edge('bc', 'b', 'c', true), edge('ca', 'c', 'a')];
  it.each([
    ['nothing selected: the whole chart', [], ['a', 'b', 'c'], ['ab', 'bc', 'ca']],
    ['two nodes: they and the connections between them only', ['a', 'b'], ['a', 'b'], ['ab']],
    ['one node: it alone', ['c'], ['c'], []],
  ])('%s', (_name, selected, nodeIds, edgeIds) => {
    const nodes = ['a', 'b', 'c'].map((id) => node(id, selected.includes(id)));
    const plainEdges = selected.length === 0 ? edges.map((e) => ({ ...e, selected: false })) : edges;
    const picked = pictureRecords(nodes, plainEdges);
    expect([picked.nodes.map((n) => n.id), picked.edges.map((e) => e.id)]).toEqual([nodeIds, edgeIds]);
  });

  it('a selected connection alone brings its two ends', () => {
    const nodes = ['a', 'b', 'c'].map((id) => node(id));
    const picked = pictureRecords(nodes, edges);
    expect([picked.nodes.map((n) => n.id), picked.edges.map((e) => e.id)]).toEqual([['b', 'c'], ['bc']]);
  });
});
