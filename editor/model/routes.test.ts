import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode, NodeChange } from './records';
import { dropRoutesOfMoved, routePoints } from './routes';

const route = [
  { x: 75, y: 48 },
  { x: 75, y: 90 },
  { x: 300, y: 90 },
  { x: 300, y: 130 },
];
const node = (id: string, x = 0, y = 0): FlowNode => ({ id, position: { x, y }, data: { label: id } });
const nodes = [node('a'), node('b', 200, 130), node('c', 400, 0)];
const edges: FlowEdge[] = [
  { id: 'ab', source: 'a', target: 'b', data: { markerType: 'open-arrow', points: route } },
  { id: 'cb', source: 'c', target: 'b', data: { points: route } },
  { id: 'ca', source: 'c', target: 'a', data: { lineStyle: 'dashed' } },
];

describe('routes of laid-out connections', () => {
  it.each<[string, NodeChange[], string[]]>([
    [
      'a move of one end drops the routes touching it',
      [{ type: 'position', id: 'a', position: { x: 5, y: 0 } }],
      ['cb'],
    ],
    ['a move of a shared end drops both', [{ type: 'position', id: 'b', position: { x: 0, y: 9 } }], []],
    [
      'a report of the same position keeps them',
      [{ type: 'position', id: 'a', position: { x: 0, y: 0 } }],
      ['ab', 'cb'],
    ],
    ['a drag without a position keeps them', [{ type: 'position', id: 'a', dragging: true }], ['ab', 'cb']],
    ['a selection keeps them', [{ type: 'select', id: 'a', selected: true }], ['ab', 'cb']],
  ])('%s', (_name, changes, kept) => {
    const next = dropRoutesOfMoved(nodes, edges, changes);
    expect(next.filter((e) => routePoints(e)).map((e) => e.id)).toEqual(kept);
    // The rest of a connection's data stays, and untouched connections are the same objects.
    expect(next.find((e) => e.id === 'ab')!.data).toMatchObject({ markerType: 'open-arrow' });
    expect(next[2]).toBe(edges[2]);
    if (kept.length === 2) expect(next).toBe(edges);
  });

  it.each([
    ['none', undefined, null],
    ['a list of points', { points: route }, route],
    ['one point', { points: [route[0]] }, null],
    ['a point without y', { points: [route[0], { x: 1 }] }, null],
    ['a text coordinate', { points: [route[0], { x: '1', y: 2 }] }, null],
    ['an endless coordinate', { points: [route[0], { x: Infinity, y: 2 }] }, null],
    ['points that are not a list', { points: 'M0,0' }, null],
  ])('reads %s as the route %j', (_name, data, points) => {
    expect(routePoints({ data })).toEqual(points);
  });
});
