import ELK from 'elkjs/lib/elk.bundled.js';
import { describe, expect, it } from 'vitest';
import {
  applyLayoutPositions,
  buildLayoutRequest,
  makeEdgesEditable,
  portId,
  type LayoutEdge,
  type LayoutNode,
  warmUpRequest,
} from './layoutRequest';

const sampleNodes: LayoutNode[] = [
  { id: '1', type: 'input', position: { x: 250, y: 5 }, measured: { width: 150, height: 48 } },
  { id: '2', position: { x: 100, y: 150 }, measured: { width: 150, height: 48 } },
  { id: '3', type: 'condition', position: { x: 400, y: 150 }, measured: { width: 140, height: 80 } },
  { id: '4', type: 'output', position: { x: 250, y: 300 }, measured: { width: 150, height: 48 } },
];
const PORT_OPTIONS = { 'org.eclipse.elk.portConstraints': 'FIXED_SIDE' };
const port = (
  node: string,
  side: 'top' | 'bottom' | 'left' | 'right',
  engineSide: string,
  x: number,
  y: number,
  index = 0,
) => ({
  id: portId(node, side, index),
  x,
  y,
  width: 0,
  height: 0,
  layoutOptions: {
    'org.eclipse.elk.port.side': engineSide,
    'org.eclipse.elk.layered.allowNonFlowPortsToSwitchSides': 'false',
  },
});

const sampleEdges: LayoutEdge[] = [
  { id: 'e1-2', source: '1', target: '2', type: 'editable' },
  { id: 'e1-3', source: '1', target: '3', type: 'editable' },
  { id: 'e3-4', source: '3', target: '4', type: 'editable' },
];

describe('layout request', () => {
  it('lists the sample in diagram order with its sizes, ports at their handles and the options as text', () => {
    expect(buildLayoutRequest(sampleNodes, sampleEdges)).toEqual({
      id: 'root',
      layoutOptions: {
        'elk.algorithm': 'layered',
        'elk.direction': 'DOWN',
        'elk.spacing.nodeNode': '60',
        'elk.layered.spacing.nodeNodeBetweenLayers': '80',
        'elk.layered.edgeRouting': 'ORTHOGONAL',
        'elk.layered.spacing.edgeNodeBetweenLayers': '20',
        'elk.layered.nodePlacement.strategy': 'BRANDES_KOEPF',
        'elk.layered.nodePlacement.bk.fixedAlignment': 'BALANCED',
      },
      children: [
        {
          id: '1',
          width: 150,
          height: 48,
          layoutOptions: PORT_OPTIONS,
          // Two ends on one side, 16 apart about the handle, the one towards the left node first.
          ports: [port('1', 'bottom', 'SOUTH', 67, 48, 0), port('1', 'bottom', 'SOUTH', 83, 48, 1)],
        },
        { id: '2', width: 150, height: 48, layoutOptions: PORT_OPTIONS, ports: [port('2', 'top', 'NORTH', 75, 0)] },
        {
          id: '3',
          width: 140,
          height: 80,
          layoutOptions: PORT_OPTIONS,
          ports: [port('3', 'top', 'NORTH', 70, 0), port('3', 'bottom', 'SOUTH', 70, 80)],
        },
        { id: '4', width: 150, height: 48, layoutOptions: PORT_OPTIONS, ports: [port('4', 'top', 'NORTH', 75, 0)] },
      ],
      edges: [
        { id: 'e1-2', sources: ['port:bottom:0:1'], targets: ['port:top:0:2'] },
        { id: 'e1-3', sources: ['port:bottom:1:1'], targets: ['port:top:0:3'] },
        { id: 'e3-4', sources: ['port:bottom:0:3'], targets: ['port:top:0:4'] },
      ],
    });
  });

  it.each<[string, LayoutNode, { width: number; height: number }]>([
    [
      'condition measured otherwise',
      { id: 'c', type: 'condition', position: { x: 0, y: 0 }, measured: { width: 200, height: 150 } },
      { width: 140, height: 80 },
    ],
    [
      'condition grown for its text',
      { id: 'c', type: 'condition', position: { x: 0, y: 0 }, measured: { width: 210, height: 120 } },
      { width: 210, height: 120 },
    ],
    ['condition never measured', { id: 'c', type: 'condition', position: { x: 0, y: 0 } }, { width: 140, height: 80 }],
    ['process never measured', { id: 'p', position: { x: 0, y: 0 } }, { width: 120, height: 40 }],
    [
      'only width measured',
      { id: 'p', type: 'default', position: { x: 0, y: 0 }, measured: { width: 150 } },
      { width: 150, height: 40 },
    ],
    [
      'only height measured',
      { id: 'p', type: 'mystery', position: { x: 0, y: 0 }, measured: { height: 74 } },
      { width: 120, height: 74 },
    ],
    [
      'taller two-line node',
      { id: 'p', type: 'output', position: { x: 0, y: 0 }, measured: { width: 150, height: 74 } },
      { width: 150, height: 74 },
    ],
  ])('sizes a %s', (_name, node, size) => {
    expect(buildLayoutRequest([node], []).children).toEqual([{ id: node.id, ...size }]);
  });

  it('gives the handles as ports on their sides, one per connection end, and leaves other keys out', () => {
    const nodes: LayoutNode[] = [
      { id: 'c', type: 'condition', position: { x: 0, y: 0 } },
      { id: 'p', position: { x: 0, y: 0 } },
      { id: 'alone', position: { x: 0, y: 0 } },
    ];
    const edges = [
      { id: 'yes', source: 'c', target: 'p', sourceHandle: 'left-out', targetHandle: 'right-in', label: 'l' },
      { id: 'no', source: 'c', target: 'p', sourceHandle: 'right-out', targetHandle: null },
      { id: 'back', source: 'p', target: 'c', sourceHandle: 'left-out', targetHandle: 'left-in' },
    ];
    const request = buildLayoutRequest(nodes, edges);
    expect(request.edges).toEqual([
      { id: 'yes', sources: [portId('c', 'left')], targets: [portId('p', 'right')] },
      { id: 'no', sources: [portId('c', 'right')], targets: [portId('p', 'top')] },
      // The second end on the diamond's left side: its own port, spread from the first.
      { id: 'back', sources: [portId('p', 'left')], targets: [portId('c', 'left', 1)] },
    ]);
    expect(request.children.map((c) => c.ports?.map((p) => p.layoutOptions['org.eclipse.elk.port.side']))).toEqual([
      ['EAST', 'WEST', 'WEST'],
      ['NORTH', 'EAST', 'WEST'],
      undefined,
    ]);
    expect(request.children[2]).toEqual({ id: 'alone', width: 120, height: 40 });
  });

  it('gives an end whose node or handle is unknown as the node itself', () => {
    const nodes: LayoutNode[] = [{ id: 's', type: 'input', position: { x: 0, y: 0 } }];
    const request = buildLayoutRequest(nodes, [
      { id: 'a', source: 's', target: 'ghost' },
      { id: 'b', source: 's', target: 's', sourceHandle: 'left-out' },
    ]);
    expect(request.edges).toEqual([
      { id: 'a', sources: [portId('s', 'bottom')], targets: ['ghost'] },
      { id: 'b', sources: ['s'], targets: ['s'] },
    ]);
  });

  it('keeps the options apart per request', () => {
    const first = buildLayoutRequest([], []);
    first.layoutOptions['elk.direction'] = 'UP';
    expect(buildLayoutRequest([], []).layoutOptions['elk.direction']).toBe('DOWN');
  });
});

describe('layout of branches by the engine', () => {
  const at = (id: string, type?: string): LayoutNode => ({
    id,
    ...(type ? { type } : {}),
    position: { x: 0, y: 0 },
    measured: { width: 150, height: 48 },
  });

  it.each([
    ['left target listed first', ['l', 'r']],
    ['right target listed first', ['r', 'l']],
  ])('puts the target of the left point left of the target of the right point (%s)', async (_name, order) => {
    const nodes = [at('top', 'input'), at('c', 'condition'), ...order.map((id) => at(id)), at('end', 'output')];
    const edges: LayoutEdge[] = [
      { id: 'in', source: 'top', target: 'c' },
      // Listed against the drawing, as a user may well have drawn them.
      ...order.map((id) => ({ id, source: 'c', target: id, sourceHandle: id === 'l' ? 'left-out' : 'right-out' })),
      { id: 'lend', source: 'l', target: 'end' },
      { id: 'rend', source: 'r', target: 'end' },
    ];
    const answer = (await new ELK().layout(buildLayoutRequest(nodes, edges))) as {
      children: { id: string; x: number; y: number }[];
    };
    const pos = Object.fromEntries(answer.children.map((c) => [c.id, c]));
    expect(pos.l!.x + 150).toBeLessThanOrEqual(pos.r!.x);
    expect(pos.l!.y).toBeGreaterThan(pos.c!.y);
    expect(pos.r!.y).toBeGreaterThan(pos.c!.y);
  });
});

describe('the warm-up layout', () => {
  it('is a chart the engine lays out whole, without an error', async () => {
    const answer = (await new ELK().layout(warmUpRequest())) as { children: { id: string; x: number; y: number }[] };
    expect(answer.children.map((c) => c.id).sort()).toEqual(Array.from({ length: 32 }, (_, i) => `w${i}`).sort());
    for (const c of answer.children) expect([c.x, c.y].every(Number.isFinite)).toBe(true);
  });
});

describe('layout answer', () => {
  const answer = {
    id: 'root',
    children: [
      { id: '1', x: 12, y: 12 },
      { id: '2', x: 50.5, y: 140 },
      { id: '3', y: 300 },
      { id: '4', x: 'far', y: null },
      { id: 'ghost', x: 1, y: 1 },
    ],
  };

  it('moves nodes by id, a missing coordinate counting as 0, without snapping', () => {
    const moved = applyLayoutPositions(sampleNodes, answer);
    expect(moved.map((n) => n.position)).toEqual([
      { x: 12, y: 12 },
      { x: 50.5, y: 140 },
      { x: 0, y: 300 },
      { x: 0, y: 0 },
    ]);
    expect(sampleNodes[0]!.position).toEqual({ x: 250, y: 5 });
  });

  it('applies to the list current at answer time: added nodes keep their place, deleted ones stay gone', () => {
    const added: LayoutNode = { id: 'node-5', position: { x: 287.4, y: 163.9 } };
    const current = [sampleNodes[0]!, sampleNodes[2]!, added];
    const moved = applyLayoutPositions(current, answer);
    expect(moved.map((n) => [n.id, n.position])).toEqual([
      ['1', { x: 12, y: 12 }],
      ['3', { x: 0, y: 300 }],
      ['node-5', { x: 287.4, y: 163.9 }],
    ]);
    expect(moved[2]).toBe(added);
  });

  it('keeps every other key of a moved node and its key order', () => {
    const node = {
      id: '2',
      data: { label: 'P' },
      position: { x: 1, y: 2 },
      measured: { width: 150, height: 48 },
      extra: 7,
    };
    const [moved] = applyLayoutPositions([node], answer);
    expect(Object.keys(moved!)).toEqual(['id', 'data', 'position', 'measured', 'extra']);
    expect(moved).toMatchObject({ data: { label: 'P' }, extra: 7, position: { x: 50.5, y: 140 } });
  });

  it.each([[null], [undefined], [{}], [{ children: 'no' }], [{ children: [null, 3, { x: 1 }] }]])(
    'moves nothing for the answer %j',
    (bad) => {
      expect(applyLayoutPositions(sampleNodes, bad).map((n) => n.position)).toEqual(sampleNodes.map((n) => n.position));
    },
  );

  it('makes every connection editable, also ones without a type or made meanwhile', () => {
    const edges = [
      { id: 'a', source: '1', target: '2', type: 'straight', label: 'x' },
      { id: 'b', source: '2', target: '3' },
      { id: 'c', source: '3', target: 'missing', type: 'step' },
    ];
    const out = makeEdgesEditable(edges);
    expect(out.map((e) => e.type)).toEqual(['editable', 'editable', 'editable']);
    expect(Object.keys(out[0]!)).toEqual(['id', 'source', 'target', 'type', 'label']);
    expect(Object.keys(out[1]!)).toEqual(['id', 'source', 'target', 'type']);
    expect(edges[0]!.type).toBe('straight');
  });

  it('keeps the records a layout leaves as they were, so only what changed is redrawn', () => {
    const placed: LayoutNode = { id: '1', position: { x: 12, y: 12 } };
    const zero: LayoutNode = { id: '2', position: { x: -0, y: 140 } };
    const moved = applyLayoutPositions([placed, zero], {
      children: [
        { id: '1', x: 12, y: 12 },
        { id: '2', x: 0, y: 140 },
      ],
    });
    expect(moved[0]).toBe(placed);
    // -0 and 0 are written differently, so a node at -0 laid out at 0 is moved.
    expect(moved[1]).not.toBe(zero);
    expect(Object.is(moved[1]!.position.x, 0)).toBe(true);
    const editable = { id: 'a', source: '1', target: '2', type: 'editable' };
    const plain = { id: 'b', source: '2', target: '1' };
    const out = makeEdgesEditable([editable, plain]);
    expect(out[0]).toBe(editable);
    expect(out[1]).toEqual({ ...plain, type: 'editable' });
  });
});
