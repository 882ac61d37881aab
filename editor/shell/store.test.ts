import { describe, expect, it } from 'vitest';
import { documentText } from '../model/documentText';
import { sampleEdges, sampleNodes } from '../model/sample';
import { storeHarness } from './store/storeHarness';
import { settle } from './testDoubles';

const setup = () => storeHarness();

describe('EditorStore start-up', () => {
  it('keeps the start-up lists themselves through changes that do not touch them', () => {
    const { store, s } = setup();
    const { nodes, edges } = s();
    store.showStatus('Saved');
    store.setSidePanelOpen(false);
    expect(s().nodes).toBe(nodes);
    expect(s().edges).toBe(edges);
  });

  it('holds the sample, counter 5, no path, saved, and titles the window untitled', () => {
    const { store, s, titles } = setup();
    expect(documentText(s().nodes, s().edges)).toBe(documentText(sampleNodes(), sampleEdges()));
    expect(s()).toMatchObject({
      nodeCounter: 5,
      currentPath: null,
      unsaved: false,
      selection: null,
      clipboardNode: null,
    });
    expect(s()).toMatchObject({ sidePanelOpen: true, showWatermark: true, statusMessage: null });
    expect(store.viewHandle()).toBeNull();
    expect(titles).toEqual(['未命名 - Plotmarch']);
  });

  it('replaces the snapshot on every change and tells subscribers', () => {
    const { store, s } = setup();
    let calls = 0;
    const off = store.subscribe(() => calls++);
    const before = s();
    store.addNode('start');
    expect(s()).not.toBe(before);
    expect(calls).toBe(1);
    off();
    store.addNode('end');
    expect(calls).toBe(1);
  });
});

describe('copy, paste and settings through the store', () => {
  it('copies only a single selected node and pastes only with a clipboard', () => {
    const { store, s } = setup();
    expect(store.pasteNode()).toBe(false);
    store.selectionChanged([{ id: '1' }, { id: '2' }], []);
    expect(store.copyNode()).toBe(false);
    store.selectionChanged([{ id: '4' }], []);
    expect(store.copyNode()).toBe(true);
    expect(store.pasteNode()).toBe(true);
    expect(s().nodes.at(-1)).toMatchObject({
      id: 'node-5',
      type: 'output',
      selected: false,
      // Where it was copied, 20 px on: the original still stands there.
      position: { x: 270, y: 320 },
    });
    expect(s().nodeCounter).toBe(6);
  });

  it('a group copy is pasted until a single node is copied; Duplicate leaves the clipboard alone', () => {
    const { store, s } = setup();
    const select = (ids: string[]) =>
      store.applyNodeChangeSet(
        s().nodes.map((n) => ({ type: 'select' as const, id: n.id, selected: ids.includes(n.id) })),
      );
    select(['1', '3']);
    expect(store.copySelection()).toBe(true);
    expect(s().clipboardGroup?.edges.map((e) => e.id)).toEqual(['e1-3']);
    expect(store.pasteClipboard()).toBe(true);
    expect(
      s()
        .nodes.slice(4)
        .map((n) => [n.id, n.selected]),
    ).toEqual([
      ['node-5', true],
      ['node-6', true],
    ]);
    expect(s().edges.at(-1)).toMatchObject({ id: 'qz-edge__node-5-node-6', source: 'node-5', target: 'node-6' });
    expect(s().selection).toBeNull();

    select(['4']);
    store.selectionChanged([{ id: '4' }], []);
    const group = s().clipboardGroup;
    expect(store.duplicateSelection()).toBe(true);
    expect(s().nodes.at(-1)).toMatchObject({ id: 'node-7', type: 'output', position: { x: 290, y: 340 } });
    expect(s().clipboardGroup).toBe(group);
    expect(s().clipboardNode).toBeNull();

    expect(store.copySelection()).toBe(true);
    expect(s().clipboardGroup).toBeNull();
    expect(store.pasteClipboard()).toBe(true);
    expect(s().nodes.at(-1)).toMatchObject({ id: 'node-8', type: 'output', selected: false });
  });

  it('cuts only what it could copy; Select All and Delete work on every record', () => {
    const { store, s } = setup();
    store.applyEdgeChangeSet([{ type: 'select', id: 'e1-2', selected: true }]);
    store.selectionChanged([], [{ id: 'e1-2' }]);
    const before = s().edges;
    expect(store.canCopy()).toBe(false);
    expect(store.cutSelection()).toBe(false);
    expect(s().edges).toBe(before);
    store.selectAll();
    expect([...s().nodes, ...s().edges].every((r) => r.selected === true)).toBe(true);
    expect(store.cutSelection()).toBe(true);
    expect([s().nodes, s().edges]).toEqual([[], []]);
    expect(s().clipboardGroup?.nodes).toHaveLength(4);
    expect(s().clipboardGroup?.edges).toHaveLength(3);
    expect(store.canDelete()).toBe(false);
  });

  it('centres a node on a canvas point, on the grid, and selects it alone', () => {
    const { store, s } = setup();
    store.selectionChanged([{ id: '1' }], []);
    store.applyNodeChangeSet([{ type: 'select', id: '1', selected: true }]);
    // 150 × 48 centred on (109.9, -31): the corner (34.9, -55) snaps to (40, -60).
    store.addNodeAt('process', { x: 109.9, y: -31 });
    expect(s().nodes.at(-1)).toEqual({
      id: 'node-5',
      data: { label: 'Node 5', color: '', borderColor: '#334155', description: '' },
      position: { x: 40, y: -60 },
      selected: true,
    });
    expect(
      s()
        .nodes.filter((n) => n.selected)
        .map((n) => n.id),
    ).toEqual(['node-5']);
    expect(s().selection).toEqual({ type: 'node', id: 'node-5' });
    expect(s().nodeCounter).toBe(6);
  });

  it('writes each changed setting by itself and ignores invalid values', () => {
    const { store, settings, s } = setup();
    store.setSettings({ language: 'zh' });
    store.setSettings({ bgGap: 33, bgSize: 1 });
    expect(settings.log).toEqual(['write language=zh']);
    expect(s().settings).toMatchObject({ language: 'zh', bgGap: 20 });
    expect(store.uiText('layout')).toBe('布局');
  });
});

describe('a drag keeps what the selection allows', () => {
  const move = (id: string, x: number, dragging = true) => ({
    type: 'position' as const,
    id,
    position: { x, y: 0 },
    dragging,
  });

  it('Copy, Delete and the selection order follow selections made during and after a drag', () => {
    const { store } = setup();
    expect([store.canCopy(), store.canDelete()]).toEqual([false, false]);
    store.applyNodeChangeSet([{ type: 'select', id: '2', selected: true }]);
    store.selectionChanged([{ id: '2' }], []);
    store.applyNodeChangeSet([move('2', 20)]);
    store.applyNodeChangeSet([move('2', 40)]);
    expect([store.canCopy(), store.canDelete()]).toEqual([true, true]);
    expect(store.selectedNodeOrder()).toEqual(['2']);
    // A second node joins in the middle of the drag, then the drag ends.
    store.applyNodeChangeSet([{ type: 'select', id: '1', selected: true }]);
    store.applyNodeChangeSet([move('2', 60), move('1', 20)]);
    store.applyNodeChangeSet([move('2', 60, false), move('1', 20, false)]);
    expect(store.selectedNodeOrder()).toEqual(['2', '1']);
    expect(store.canCopy()).toBe(true);
    store.applyNodeChangeSet([
      { type: 'select', id: '1', selected: false },
      { type: 'select', id: '2', selected: false },
    ]);
    store.selectionChanged([], []);
    expect([store.canCopy(), store.canDelete()]).toEqual([false, false]);
    expect(store.selectedNodeOrder()).toEqual([]);
  });
});

describe('routes of laid-out connections in the history', () => {
  it('a drag drops the routes of the moved node, and undo brings them back with the position', async () => {
    const { store } = setup();
    const points = [
      { x: 75, y: 48 },
      { x: 75, y: 150 },
    ];
    store.replaceLists(
      [
        { id: 'a', position: { x: 0, y: 0 }, data: { label: 'a' } },
        { id: 'b', position: { x: 0, y: 150 }, data: { label: 'b' } },
      ],
      [{ id: 'ab', source: 'a', target: 'b', data: { points } }],
    );
    store.applyNodeChangeSet([{ type: 'position', id: 'b', position: { x: 40, y: 150 } }]);
    await settle();
    expect(store.getSnapshot().edges[0]!.data).toEqual({});
    store.undo();
    expect(store.getSnapshot().edges[0]!.data).toEqual({ points });
    expect(store.getSnapshot().nodes[1]!.position).toEqual({ x: 0, y: 150 });
  });
});

describe('creating and connecting nodes through the store', () => {
  const textOf = (s: ReturnType<ReturnType<typeof setup>['s']>) => JSON.stringify([s.nodes, s.edges]);

  it('places each new node in a free spot near the view centre, snapped, selected alone', () => {
    const { store, s } = setup();
    store.addNode('process');
    store.addNode('process');
    store.addNode('decision');
    const added = s().nodes.slice(4);
    expect(added.map((n) => [n.id, n.type, n.data?.label])).toEqual([
      ['node-5', undefined, 'Node 5'],
      ['node-6', undefined, 'Node 6'],
      ['node-7', 'condition', 'Decision 7'],
    ]);
    expect(added[2]!.data).toMatchObject({ condition: '', yesLabel: 'Yes', noLabel: 'No' });
    // Without a canvas the view centre is (400, 300): the spots lie on the diagonal from the box centred
    // there, in 20 px steps, and no two nodes overlap (sizes before measuring: 150 × 48, 140 × 80).
    const boxes = s().nodes.map((n) => ({
      ...n.position,
      ...(n.type === 'condition' ? { width: 140, height: 80 } : { width: 150, height: 48 }),
    }));
    for (const [i, box] of boxes.slice(4).entries()) {
      const centred = i === 2 ? { x: 340, y: 260 } : { x: 320, y: 280 };
      expect(box.x - centred.x).toBe(box.y - centred.y);
      expect(box.x % 20).toBe(0);
      for (const other of boxes.filter((o) => o !== box)) {
        const apart =
          box.x >= other.x + other.width ||
          other.x >= box.x + box.width ||
          box.y >= other.y + other.height ||
          other.y >= box.y + box.height;
        expect(apart).toBe(true);
      }
    }
    expect(
      s()
        .nodes.filter((n) => n.selected)
        .map((n) => n.id),
    ).toEqual(['node-7']);
    expect(s().selection).toEqual({ type: 'node', id: 'node-7' });
  });

  it.each([
    ['left point: yes', 'left-out', 'Yes'],
    ['right point: no', 'right-out', 'No'],
    ['bottom point: none', null, undefined],
  ])('labels a connection from a decision by its point (%s), in one step', (_, sourceHandle, label) => {
    const { store, s } = setup();
    const before = textOf(s());
    store.connect({ source: '3', sourceHandle, target: '2', targetHandle: null });
    expect(s().edges.at(-1)?.label).toBe(label);
    expect(store.undo()).toBe(true);
    expect(textOf(s())).toBe(before);
  });

  it('drops a connection on the empty canvas into a new node centred there, connected and labelled, one step', () => {
    const { store, s } = setup();
    const before = textOf(s());
    store.addConnectedNode('process', { x: 600, y: 400 }, { nodeId: '3', handleId: 'left-out', role: 'source' });
    const node = s().nodes.at(-1)!;
    expect(node).toMatchObject({ id: 'node-5', position: { x: 520, y: 380 }, selected: true });
    expect(s().edges.at(-1)).toMatchObject({ source: '3', sourceHandle: 'left-out', target: 'node-5', label: 'Yes' });
    expect(s().edges.at(-1)).not.toHaveProperty('targetHandle');
    store.undo();
    expect(textOf(s())).toBe(before);
  });

  it('connects a connection drawn backwards, from a point in, to the point out of the new node', () => {
    const { store, s } = setup();
    store.addConnectedNode('data', { x: 0, y: 0 }, { nodeId: '2', handleId: null, role: 'target' });
    expect(s().edges.at(-1)).toMatchObject({ source: 'node-5', target: '2' });
    expect(s().nodes.at(-1)?.type).toBe('data');
  });

  it('adds nothing when the chosen kind cannot take the connection (a Start takes nothing in)', () => {
    const { store, s } = setup();
    const before = s();
    store.addConnectedNode('start', { x: 0, y: 0 }, { nodeId: '2', handleId: null, role: 'source' });
    expect(s()).toBe(before);
  });
});

describe('editing several records at once', () => {
  it('applies one change to several nodes and several connections, each as one step', () => {
    const { store, s } = setup();
    const before = JSON.stringify([s().nodes, s().edges]);
    store.updateNodes(['2', '4'].map((id) => ({ id, patch: { borderStyle: 'dashed' } })));
    expect(s().nodes.map((n) => n.data?.borderStyle)).toEqual(['solid', 'dashed', 'solid', 'dashed']);
    store.updateEdges(['e1-2', 'e3-4'].map((id) => ({ id, patch: { animated: false } })));
    expect(s().edges.map((e) => e.animated === true)).toEqual([false, false, false]);
    store.undo();
    expect(s().nodes.map((n) => n.data?.borderStyle)).toEqual(['solid', 'dashed', 'solid', 'dashed']);
    expect(s().edges[0]?.animated).toBe(true);
    store.undo();
    expect(JSON.stringify([s().nodes, s().edges])).toBe(before);
  });
});
