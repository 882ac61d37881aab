import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode } from '../model/records';
import { plainClickSelection } from './selectionPolicy';

const nodes: FlowNode[] = [
  { id: '1', position: { x: 0, y: 0 }, data: {}, selected: true },
  { id: '2', position: { x: 0, y: 0 }, data: {}, selected: true },
  { id: '3', position: { x: 0, y: 0 }, data: {}, selected: false },
];
const edges: FlowEdge[] = [
  { id: 'e1-2', source: '1', target: '2', selected: true },
  { id: 'e2-3', source: '2', target: '3' },
];
const plain = { ctrlKey: false, metaKey: false, shiftKey: false };

describe('plainClickSelection', () => {
  it('leaves a plainly clicked node of a multiple selection selected alone', () => {
    expect(plainClickSelection(nodes, edges, '2', plain, true)).toEqual({
      nodes: [{ type: 'select', id: '1', selected: false }],
      edges: [{ type: 'select', id: 'e1-2', selected: false }],
    });
  });

  it.each([
    ['Ctrl', { ...plain, ctrlKey: true }, true],
    ['Meta', { ...plain, metaKey: true }, true],
    ['Shift', { ...plain, shiftKey: true }, true],
    ['a press that became a drag', plain, false],
  ])('changes nothing on a click with %s', (_name, click, held) => {
    expect(plainClickSelection(nodes, edges, '2', click, held)).toEqual({ nodes: [], edges: [] });
  });
});
