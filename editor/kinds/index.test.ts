import { describe, expect, it } from 'vitest';
import { createNodeAt } from '../model/diagram';
import { EDGE_COMPONENTS, indexByType, NODE_COMPONENTS, NODE_KINDS, nodeCreation, nodeKindOf } from '.';

describe('the kind lists', () => {
  it('refuse a type listed twice', () => {
    expect(() => indexByType([{ type: 'a' }, { type: 'b' }, { type: 'a' }], 'node kind')).toThrow(
      'node kind "a" is listed twice',
    );
  });

  it('give the canvas a component for every record type the editor draws', () => {
    expect(Object.keys(NODE_COMPONENTS).sort()).toEqual(['condition', 'default', 'input', 'output']);
    expect(Object.keys(EDGE_COMPONENTS).sort()).toEqual([
      'default',
      'editable',
      'simplebezier',
      'smoothstep',
      'step',
      'straight',
    ]);
  });

  it.each([
    ['start', 'input'],
    ['process', 'default'],
    ['end', 'output'],
  ])('create a %s node that is drawn as the kind declaring it (%s)', (name, type) => {
    const node = createNodeAt([], 1, nodeCreation(name), { x: 0, y: 0 }).nodes[0];
    const declaring = NODE_KINDS.find((kind) => kind.creation?.name === name);
    expect(declaring?.type).toBe(type);
    expect(nodeKindOf(node.type)).toBe(declaring);
  });

  it('refuse to create a kind nobody declares', () => {
    expect(() => nodeCreation('condition')).toThrow('no node kind "condition" to create');
  });
});
