import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode } from '../model/records';
import { applyNodeChanges } from '../model/diagram';
import {
  cachedMapper,
  drawnEdge,
  drawnNode,
  edgeChangesFrom,
  mappedInPlace,
  nodeChangesFrom,
  sameEdgeEnds,
  sameNamedNodes,
} from './drawnRecords';

describe('records as drawn', () => {
  it('draws a node by its kind and leaves out the colour record and foreign keys', () => {
    const node: FlowNode = {
      id: 'n',
      type: 'diamond',
      data: { label: 'X', color: '#E11D48' },
      position: { x: 1, y: 2 },
      style: { background: '#E11D48', color: '#fff', border: '1px solid #E11D48' },
      width: 999,
      hidden: true,
      measured: { width: 150, height: 48 },
      selected: true,
    };
    expect(drawnNode(node)).toEqual({
      id: 'n',
      type: 'default',
      data: { label: 'X', color: '#E11D48' },
      position: { x: 1, y: 2 },
      measured: { width: 150, height: 48 },
      selected: true,
    });
    expect(drawnNode({ id: 'm', position: { x: 0, y: 0 } }).data).toEqual({});
  });

  it.each<[string, Partial<FlowEdge>, Record<string, unknown>]>([
    [
      'no type, data or reconnectable: the default options',
      {},
      { type: 'editable', reconnectable: true, data: { markerType: 'open-arrow' } },
    ],
    ['own data is kept whole', { data: { lineStyle: 'dashed' } }, { data: { lineStyle: 'dashed' } }],
    ['not reconnectable', { reconnectable: false }, { reconnectable: false }],
    ['unknown type draws as default', { type: 'zigzag' }, { type: 'default' }],
    [
      'handles as given, empty included',
      { sourceHandle: '', targetHandle: null },
      { sourceHandle: '', targetHandle: null },
    ],
  ])('connection: %s', (_name, keys, drawn) => {
    expect(drawnEdge({ id: 'e', source: 'a', target: 'b', ...keys })).toMatchObject(drawn);
  });

  it.each<[string, unknown, boolean]>([
    ['text width', { width: 'abc', height: 40 }, false],
    ['missing height', { width: 150 }, false],
    ['zero width', { width: 0, height: 40 }, false],
    ['negative height', { width: 150, height: -4 }, false],
    ['a list', [150, 48], false],
    ['a number', 150, false],
    ['a plain size', { width: 150, height: 48 }, true],
  ])('a measured size with %s is drawn only when it is a size', (_name, measured, kept) => {
    const drawn = drawnNode({ id: 'n', position: { x: 0, y: 0 }, measured: measured as FlowNode['measured'] });
    expect('measured' in drawn).toBe(kept);
  });

  it('draws only the plain stroke properties of a connection style', () => {
    expect(drawnEdge({ id: 'e', source: 'a', target: 'b', style: { 0: 'x' } }).style).toBeUndefined();
    expect(
      drawnEdge({ id: 'e', source: 'a', target: 'b', style: { stroke: 'url(#x)', strokeWidth: 3 } }).style,
    ).toEqual({ strokeWidth: 3 });
  });

  it('keeps the drawn object of an unchanged record', () => {
    const map = cachedMapper(drawnNode);
    const node: FlowNode = { id: 'n', position: { x: 0, y: 0 } };
    expect(map(node)).toBe(map(node));
    expect(map({ ...node })).not.toBe(map(node));
  });
});

describe('reports from the canvas component', () => {
  it('keeps select, position, dimensions and remove, in order, with whole-pixel sizes', () => {
    expect(
      nodeChangesFrom([
        { type: 'dimensions', id: 'a', dimensions: { width: 150, height: 48.1 } },
        { type: 'position', id: 'a', position: { x: 20, y: 40 }, dragging: true },
        { type: 'add', id: 'z' },
        { type: 'select', id: 'b', selected: false },
        { type: 'position', id: 'b' },
        { type: 'remove', id: 'c' },
      ]),
    ).toEqual([
      { type: 'dimensions', id: 'a', dimensions: { width: 150, height: 48 } },
      { type: 'position', id: 'a', position: { x: 20, y: 40 }, dragging: true },
      { type: 'select', id: 'b', selected: false },
      { type: 'position', id: 'b' },
      { type: 'remove', id: 'c' },
    ]);
    expect(
      edgeChangesFrom([
        { type: 'select', id: 'e', selected: true },
        { type: 'replace', id: 'f' },
        { type: 'remove', id: 'g' },
      ]),
    ).toEqual([
      { type: 'select', id: 'e', selected: true },
      { type: 'remove', id: 'g' },
    ]);
  });
});

describe('nodes that name connections alike', () => {
  const a: FlowNode = { id: 'a', type: 'default', position: { x: 0, y: 0 }, data: { label: 'Pack' } };
  const b: FlowNode = { id: 'b', type: 'condition', position: { x: 0, y: 100 }, data: { label: 'In stock?' } };
  const list = [a, b];

  it.each([
    ['a node moved (a new record, the same data)', [{ ...a, position: { x: 40, y: 0 } }, b], true],
    ['a node selected', [a, { ...b, selected: true }], true],
    ['a label changed', [{ ...a, data: { label: 'Ship' } }, b], false],
    ['a kind changed', [{ ...a, type: 'output' }, b], false],
    ['the order changed', [b, a], false],
    ['a node added', [a, b, { ...a, id: 'c' }], false],
    ['a node removed', [a], false],
  ])('%s: %s', (_name, next, same) => {
    expect(sameNamedNodes(list, next as FlowNode[])).toBe(same);
  });
});

describe('a drag maps only the moved records again', () => {
  const list: FlowNode[] = ['a', 'b', 'c', 'd'].map((id, i) => ({ id, position: { x: i * 200, y: 0 }, data: {} }));
  const move = (id: string, x: number) => ({ type: 'position' as const, id, position: { x, y: 0 }, dragging: true });

  function counted() {
    const seen: string[] = [];
    const map = (n: FlowNode) => {
      seen.push(n.id);
      return { id: n.id, x: n.position.x };
    };
    return { seen, map };
  }

  it('maps the moved records and keeps the drawn objects of the rest', () => {
    const { seen, map } = counted();
    const first = mappedInPlace(null, list, map);
    const moved = applyNodeChanges(applyNodeChanges(list, [move('b', 20)]), [move('d', 40)]);
    const next = mappedInPlace(first, moved, map);
    expect(seen.slice(4).sort()).toEqual(['b', 'd']);
    expect(seen.length).toBe(6);
    expect(next.drawn).toEqual(moved.map(map));
    expect(next.drawn[0]).toBe(first.drawn[0]);
    expect(next.drawn[2]).toBe(first.drawn[2]);
    expect(first.drawn.map((d) => d.x)).toEqual([0, 200, 400, 600]);
  });

  it.each([
    ['another mapping', (l: readonly FlowNode[]) => applyNodeChanges(l, [move('a', 20)]), counted().map],
    ['a list not made in place', (l: readonly FlowNode[]) => [...l].reverse(), undefined],
    [
      'a list with a node removed',
      (l: readonly FlowNode[]) => applyNodeChanges(l, [{ type: 'remove', id: 'c' }]),
      undefined,
    ],
  ])('maps every record again for %s', (_name, next, other) => {
    const { seen, map } = counted();
    const first = mappedInPlace(null, list, map);
    const changed = next(list);
    const got = mappedInPlace(first, changed, other ?? map);
    expect(got.drawn.map((d) => d.id)).toEqual(changed.map((n) => n.id));
    if (!other) expect(seen.length).toBe(list.length + changed.length);
  });

  it('a list moved in place names connections as the one before', () => {
    const named = list.map((n, i) => ({ ...n, type: i % 2 ? 'condition' : 'default', data: { label: n.id } }));
    expect(sameNamedNodes(named, applyNodeChanges(named, [move('a', 20), move('c', 60)]))).toBe(true);
    expect(sameNamedNodes(named, applyNodeChanges(named, [{ type: 'select', id: 'b', selected: true }]))).toBe(true);
  });
});

describe('connections with the same ends', () => {
  const e: FlowEdge = { id: 'e', source: 'a', target: 'b', sourceHandle: 'b-s', targetHandle: null };
  const f: FlowEdge = { id: 'f', source: 'b', target: 'c' };
  const list = [e, f];

  it.each([
    ['the same list', list, true],
    ['a route given (a layout)', [{ ...e, type: 'editable', data: { points: [{ x: 1, y: 2 }] } }, f], true],
    ['a label and a selection', [e, { ...f, label: 'yes', selected: true }], true],
    ['no handle written as null', [e, { ...f, sourceHandle: null }], true],
    ['another source handle', [{ ...e, sourceHandle: 'r-s' }, f], false],
    ['another target handle', [e, { ...f, targetHandle: 'l-t' }], false],
    ['reconnected to another node', [e, { ...f, target: 'a' }], false],
    ['another id', [e, { ...f, id: 'g' }], false],
    ['the order changed', [f, e], false],
    ['a connection added', [e, f, { ...f, id: 'g' }], false],
    ['a connection removed', [e], false],
  ])('%s: %s', (_name, next, same) => {
    expect(sameEdgeEnds(list, next as FlowEdge[])).toBe(same);
  });
});
