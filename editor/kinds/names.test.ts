import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode, Language } from '../model/records';
import { edgeAccessibleName, edgeNamer, nodeAccessibleName } from './names';

const node = (id: string, type: string | undefined, label: unknown): FlowNode => ({
  id,
  ...(type ? { type } : {}),
  data: { label } as FlowNode['data'],
  position: { x: 0, y: 0 },
});

describe('accessible names', () => {
  it.each<[string | undefined, unknown, Language, string]>([
    ['condition', 'In stock?', 'en', 'Decision: In stock?'],
    ['condition', '有库存？', 'zh', '判断：有库存？'],
    ['input', 'Begin', 'en', 'Start: Begin'],
    ['output', 'Done', 'zh', '结束：Done'],
    [undefined, 'Pack', 'en', 'Process: Pack'],
    ['no-such-type', 'Pack', 'en', 'Process: Pack'],
    // An empty label reads as the kind's fallback word; a line break as a space.
    ['condition', '', 'en', 'Decision: Condition'],
    [undefined, 'Pack\nitems', 'en', 'Process: Pack items'],
  ])('a %s node labelled %j in %s', (type, label, language, name) => {
    expect(nodeAccessibleName(node('node-7', type, label), language)).toBe(name);
  });

  it('names every kind in both languages', async () => {
    const { NODE_KINDS } = await import('./index');
    const names = NODE_KINDS.map((kind) => [
      nodeAccessibleName(node('x', kind.type, 'L'), 'en'),
      nodeAccessibleName(node('x', kind.type, 'L'), 'zh'),
    ]);
    for (const [en, zh] of names) {
      expect(en).toMatch(/^[A-Z][\w /]*: L$/);
      expect(zh).toMatch(/^[^a-zA-Z]+：L$/);
    }
    // Each kind has a name of its own.
    expect(new Set(names.map(([en]) => en)).size).toBe(NODE_KINDS.length);
  });

  const nodes = [node('node-3', 'condition', 'In stock?'), node('node-4', undefined, 'Pack items')];
  it.each<[FlowEdge, Language, string]>([
    [{ id: 'e1', source: 'node-3', target: 'node-4', label: 'Yes' }, 'en', 'Yes: In stock? → Pack items'],
    [{ id: 'e1', source: 'node-3', target: 'node-4', label: '是' }, 'zh', '是：In stock? → Pack items'],
    [{ id: 'e1', source: 'node-3', target: 'node-4' }, 'en', 'In stock? → Pack items'],
    [{ id: 'e1', source: 'node-3', target: 'gone' }, 'en', 'In stock? → ?'],
  ])('connection %#: ids never appear', (edge, language, name) => {
    const text = edgeAccessibleName(edge, nodes, language);
    expect(text).toBe(name);
    expect(text).not.toMatch(/node-|e1/);
  });

  it('names connections one at a time as the whole list is named, and follows renamed ends', () => {
    const edges: FlowEdge[] = [
      { id: 'e1', source: 'node-3', target: 'node-4', label: 'Yes' },
      { id: 'e2', source: 'node-4', target: 'gone' },
    ];
    const name = edgeNamer('en');
    const byId = (list: FlowNode[]) => new Map(list.map((n) => [n.id, n]));
    expect(edges.map((e) => name(e, byId(nodes)))).toEqual(edges.map((e) => edgeAccessibleName(e, nodes, 'en')));
    // The same connection records, an end renamed (a new record) and then the missing end added.
    const renamed = [nodes[0]!, node('node-4', undefined, 'Ship'), node('gone', 'output', 'Done')];
    expect(edges.map((e) => name(e, byId(renamed)))).toEqual(['Yes: In stock? → Ship', 'Ship → Done']);
    expect(edges.map((e) => name(e, byId(nodes)))).toEqual(['Yes: In stock? → Pack items', 'Pack items → ?']);
    // A node moved keeps its data object; one whose kind changes reads its empty label by the new kind.
    const blank = node('node-4', undefined, '');
    const asDecision = { ...blank, type: 'condition', position: { x: 9, y: 9 } };
    expect(name(edges[1]!, byId([blank]))).toBe(edgeAccessibleName(edges[1]!, [blank], 'en'));
    expect(name(edges[1]!, byId([asDecision]))).toBe('Condition → ?');
  });
});
