import { describe, expect, it } from 'vitest';
import { nearestHandle, type NodeBoxAt } from './dropTarget';

const step: NodeBoxAt = { id: 'p', type: undefined, x: 0, y: 0, width: 150, height: 40 };
const io: NodeBoxAt = { id: 'd', type: 'data', x: 0, y: 0, width: 160, height: 60 };
const edge = (targetHandle: string | null) => ({ source: 'x', target: 'p', targetHandle });

describe('nearestHandle', () => {
  it.each<[string, NodeBoxAt, 'source' | 'target', { x: number; y: number }, ReturnType<typeof edge>[], string | null]>(
    [
      ['a drop near the top takes the top point', step, 'target', { x: 75, y: 5 }, [], null],
      ['a drop near the left side takes the left point in', step, 'target', { x: 10, y: 22 }, [], 'left-in'],
      ['a drop near the right side takes the right point in', step, 'target', { x: 140, y: 30 }, [], 'right-in'],
      ['the nearest point in use gives way to a free one', step, 'target', { x: 75, y: 5 }, [edge(null)], 'left-in'],
      [
        'with every point in use the nearest is taken',
        step,
        'target',
        { x: 140, y: 20 },
        [edge(null), edge('left-in'), edge('right-in')],
        'right-in',
      ],
      ['a source drop takes an outgoing point', step, 'source', { x: 75, y: 38 }, [], null],
      // The left point sits on the slanted side, 10 px in from the box: a drop there is nearest to it.
      ['a slanted side: the point on the outline', io, 'target', { x: 12, y: 30 }, [], 'left-in'],
    ],
  )('%s', (_, node, role, point, edges, expected) => {
    expect(nearestHandle(node, role, point, edges)?.id).toBe(expected);
  });

  it('gives none when the node has no point of that role (a Start takes nothing in)', () => {
    expect(nearestHandle({ ...step, type: 'input' }, 'target', { x: 0, y: 0 }, [])).toBeNull();
  });
});
