import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode } from '../model/records';
import { Announcer, listChangeMessage } from './announcer';

const node = (id: string, label: string, type?: string): FlowNode => ({
  id,
  ...(type ? { type } : {}),
  data: { label },
  position: { x: 0, y: 0 },
});
const decision = node('d', 'In stock?', 'condition');
const pack = node('p', 'Pack');
const yes: FlowEdge = { id: 'e', source: 'd', target: 'p', label: 'Yes' };
const text = (key: string) => (key === 'announceAdded' ? 'Added' : 'Deleted');

describe('announcements of list changes', () => {
  it.each<[string, { nodes: FlowNode[]; edges: FlowEdge[] }, { nodes: FlowNode[]; edges: FlowEdge[] }, string | null]>([
    ['a node added', { nodes: [decision], edges: [] }, { nodes: [decision, pack], edges: [] }, 'Added Process: Pack'],
    [
      'a connection added: by label and ends, never ids',
      { nodes: [decision, pack], edges: [] },
      { nodes: [decision, pack], edges: [yes] },
      'Added Yes: In stock? → Pack',
    ],
    [
      'a node deleted with its connection',
      { nodes: [decision, pack], edges: [yes] },
      { nodes: [decision], edges: [] },
      'Deleted Process: Pack, Yes: In stock? → Pack',
    ],
    [
      'a move or relabel adds and removes nothing',
      { nodes: [decision], edges: [] },
      { nodes: [{ ...decision, position: { x: 20, y: 0 } }], edges: [] },
      null,
    ],
    ['another document: nothing to tell', { nodes: [decision], edges: [] }, { nodes: [pack], edges: [] }, null],
    [
      'many at once are counted',
      { nodes: [], edges: [] },
      { nodes: ['a', 'b', 'c', 'd'].map((id) => node(id, id.toUpperCase())), edges: [] },
      'Added Process: A, Process: B (+2)',
    ],
  ])('%s', (_, before, after, message) => {
    expect(listChangeMessage(before, after, 'en', text)).toBe(message);
  });

  it('tells a repeated message again: the region text changes', () => {
    const announcer = new Announcer();
    announcer.announce('Undone');
    const first = announcer.current();
    announcer.announce('Undone');
    expect(announcer.current()).not.toBe(first);
    expect(announcer.current().replace('\u200b', '')).toBe('Undone');
  });
});
