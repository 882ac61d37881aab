import ELK from 'elkjs/lib/elk.bundled.js';
import { describe, expect, it } from 'vitest';
import {
  autoLayout,
  LAYOUT_QUIET_SLICE,
  LAYOUT_SLICE_NODES,
  layoutSlices,
  shownByMove,
  type ChartBox,
  type ListsSlice,
} from '../layout_export/autoLayout';
import { applyLayoutPositions, makeEdgesEditable } from '../layout_export/layoutRequest';
import { documentText } from '../model/documentText';
import { EditorStore } from './store';
import { FakeClock, FakeHost } from './testDoubles';

// The sample's four nodes, each moved right by a slice of its own; the connections change with the last.
const PLACES: Record<string, { x: number; y: number }> = {
  '1': { x: 1000, y: 0 },
  '2': { x: 1000, y: 100 },
  '3': { x: 1000, y: 200 },
  '4': { x: 1000, y: 300 },
};

function setup() {
  const host = new FakeHost();
  const store = new EditorStore({
    host,
    clock: new FakeClock(new Date(2025, 2, 14, 9, 30, 5)),
    setTitle: () => undefined,
    log: () => undefined,
  });
  store.start();
  const frames: (() => void)[] = [];
  const frame = () => frames.shift()?.();
  const s = () => store.getSnapshot();
  const places = () => Object.fromEntries(s().nodes.map((n) => [n.id, n.position]));
  const before = { nodes: s().nodes, edges: s().edges, places: places() };
  const slices: ListsSlice[] = Object.keys(PLACES).map((id, i, all) => ({ nodes, edges }) => ({
    nodes: nodes.map((n) => (n.id === id ? { ...n, position: PLACES[id]! } : n)),
    edges: i === all.length - 1 ? edges.map((e) => ({ ...e, type: 'editable' })) : edges,
  }));
  const run = () => store.replaceListsInSlices(slices, (fn) => frames.push(fn));
  return { store, host, frames, frame, s, places, before, run };
}

describe('a change applied in slices', () => {
  it('applies a slice per frame, the first at once, and is one step that undo and redo take whole', async () => {
    const { store, frame, s, places, before, run } = setup();
    let done = false;
    void run().then(() => (done = true));
    expect(places()).toEqual({ ...before.places, '1': PLACES['1'] });
    frame();
    expect(places()).toEqual({ ...before.places, '1': PLACES['1'], '2': PLACES['2'] });
    frame();
    frame();
    await Promise.resolve();
    expect(done).toBe(true);
    expect(places()).toEqual(PLACES);
    expect(s().edges.every((e) => e.type === 'editable')).toBe(true);
    expect(s().unsaved).toBe(true);

    expect(store.undo()).toBe(true);
    expect(s().nodes).toEqual(before.nodes);
    expect(s().edges).toEqual(before.edges);
    expect(store.undo()).toBe(false);
    expect(store.redo()).toBe(true);
    expect(places()).toEqual(PLACES);
  });

  it.each<[string, (t: ReturnType<typeof setup>) => void | Promise<void>, (t: ReturnType<typeof setup>) => void]>([
    [
      'an undo restores the lists before the whole change',
      ({ store }) => void store.undo(),
      ({ s, before, store }) => {
        expect(s().nodes).toEqual(before.nodes);
        expect(store.redo()).toBe(true);
        expect(s().nodes.map((n) => n.position)).toEqual(Object.values(PLACES));
      },
    ],
    [
      'an edit lands on the whole change and is a step of its own',
      ({ store }) => store.applyNodeChangeSet([{ type: 'position', id: '2', position: { x: 5, y: 5 } }]),
      ({ store, places, before }) => {
        expect(places()).toEqual({ ...PLACES, '2': { x: 5, y: 5 } });
        store.undo();
        expect(places()).toEqual(PLACES);
        store.undo();
        expect(places()).toEqual(before.places);
      },
    ],
    [
      // Edits that come without a key or press of their own (the page settles those first) read the lists
      // only once the change is whole.
      'a label edit lands on the whole change and is a step of its own',
      ({ store }) => store.updateNode('3', { label: 'Renamed' }),
      ({ store, s, places, before }) => {
        expect(places()).toEqual(PLACES);
        expect(s().nodes.find((n) => n.id === '3')?.data?.label).toBe('Renamed');
        store.undo();
        expect(places()).toEqual(PLACES);
        expect(s().nodes.find((n) => n.id === '3')?.data?.label).not.toBe('Renamed');
        store.undo();
        expect(places()).toEqual(before.places);
      },
    ],
    [
      'a connection drawn lands on the whole change',
      ({ store }) => store.connect({ source: '4', target: '1', sourceHandle: null, targetHandle: null }),
      ({ s, places }) => {
        expect(places()).toEqual(PLACES);
        expect(s().edges.some((e) => e.source === '4' && e.target === '1')).toBe(true);
        expect(s().edges.filter((e) => e.type === 'editable').length).toBeGreaterThan(0);
      },
    ],
    [
      'a save writes the whole change',
      async ({ store, host }) => {
        host.saveDialogAnswers.push('/d/a.pmarch');
        await store.saveDocument();
      },
      ({ host, s }) => {
        expect(host.files.get('/d/a.pmarch')).toBe(documentText(s().nodes, s().edges));
        expect(s().nodes.map((n) => n.position)).toEqual(Object.values(PLACES));
      },
    ],
  ])('meanwhile, %s', async (_name, meanwhile, check) => {
    const t = setup();
    let done = false;
    void t.run().then(() => (done = true));
    t.frame();
    await meanwhile(t);
    await Promise.resolve();
    expect(done).toBe(true);
    // The frames still asked for change nothing more.
    const settled = t.s().nodes;
    while (t.frames.length > 0) t.frame();
    expect(t.s().nodes).toBe(settled);
    check(t);
  });

  it('keeps a measurement that comes meanwhile and goes on with the next frame', () => {
    const { store, frame, s, run } = setup();
    void run();
    store.applyNodeChangeSet([{ type: 'dimensions', id: '4', dimensions: { width: 150, height: 48 } }]);
    expect(s().nodes.find((n) => n.id === '2')!.position).not.toEqual(PLACES['2']);
    frame();
    frame();
    frame();
    expect(s().nodes.find((n) => n.id === '4')).toMatchObject({ position: PLACES['4'], measured: { width: 150 } });
    store.undo();
    expect(s().nodes.find((n) => n.id === '4')!.position).not.toEqual(PLACES['4']);
  });

  it('drops what is left when another document is opened meanwhile', async () => {
    const { store, host, frame, s, run } = setup();
    const other = documentText([{ id: '3', data: { label: 'kept' }, position: { x: 7, y: 7 } }], []);
    host.files.set('/d/other.pmarch', other);
    host.openDialogAnswers.push('/d/other.pmarch');
    let done = false;
    void run().then(() => (done = true));
    await store.openDocument();
    frame();
    frame();
    await Promise.resolve();
    expect(done).toBe(true);
    expect(s().nodes.map((n) => [n.id, n.position])).toEqual([['3', { x: 7, y: 7 }]]);
    expect(s().unsaved).toBe(false);
  });

  it('paced, takes as many slices a frame as the frame before showed to fit its budget, and stays one step', async () => {
    const { store, frames, frame, s, before } = setup();
    // Eight slices, each moving one node; every change the canvas draws costs `cost` ms of the clock.
    const slices: ListsSlice[] = Array.from({ length: 8 }, (_, k) => ({ nodes, edges }) => ({
      nodes: nodes.map((n, i) => (i === k % nodes.length ? { ...n, position: { x: 100 * k, y: 0 } } : n)),
      edges,
    }));
    let clock = 0;
    let cost = 10;
    store.subscribe(() => (clock += cost));
    const after: (() => void)[] = [];
    const perFrame: number[] = [];
    let applied = 0;
    const counted = slices.map((slice) => (lists: Parameters<ListsSlice>[0]) => (applied++, slice(lists)));
    const done = store.replaceListsInSlices(counted, (fn) => frames.push(fn), {
      now: () => clock,
      afterWork: (fn) => void after.push(fn),
      budgetMs: 25,
    });
    const measure = (last: number) => {
      perFrame.push(applied - last);
      after.splice(0).forEach((fn) => fn());
    };
    measure(0);
    while (frames.length > 0) {
      if (perFrame.length === 3) cost = 40;
      const last = applied;
      frame();
      measure(last);
    }
    await done;
    // At 10 ms a slice: the first at once, then two a frame (doubling at most, within 25 ms); once a
    // slice costs 40 ms, the frame that showed it is followed by one a frame.
    expect(perFrame).toEqual([1, 2, 2, 2, 1]);
    expect(store.undo()).toBe(true);
    expect(s().nodes).toEqual(before.nodes);
    expect(store.undo()).toBe(false);
  });
});

describe('layout slices', () => {
  const answerFor = (count: number) => ({
    children: Array.from({ length: count }, (_, i) => ({ id: `n${i}`, x: i, y: 2 * i })),
    edges: Array.from({ length: Math.max(1, count - 1) }, (_, i) => ({
      id: `e${i}`,
      sections: [{ startPoint: { x: i, y: 0 }, endPoint: { x: i, y: 2 } }],
    })),
  });

  const S = LAYOUT_SLICE_NODES;
  it.each([
    [1, 1, 0],
    [S, 1, 0],
    [S + 1, 2, 1],
    [2 * S + 50, 3, 3],
  ])(
    'lays %i nodes in %i slices, then their connections in %i more, as one whole apply would',
    (count, nodeSlices, edgeSlices) => {
      const nodes = Array.from({ length: count }, (_, i) => ({ id: `n${i}`, position: { x: -1, y: -1 } }));
      // A connection made while the engine ran has no route, and still takes the editor's drawing.
      const edges = [
        ...Array.from({ length: Math.max(1, count - 1) }, (_, i) => ({ id: `e${i}`, source: `n${i}`, target: 'n0' })),
        { id: 'late', source: 'n0', target: 'n0', type: 'step' },
      ];
      const slices = layoutSlices(answerFor(count));
      expect(slices).toHaveLength(edgeSlices === 0 ? 1 : nodeSlices + edgeSlices);
      let lists = { nodes, edges } as Parameters<ListsSlice>[0];
      slices.forEach((slice, i) => {
        const next = slice(lists);
        // Nodes first, then connections.
        if (edgeSlices > 0) expect(next.edges === lists.edges).toBe(i < nodeSlices);
        lists = next;
      });
      expect(lists.nodes.map((n) => n.position)).toEqual(answerFor(count).children.map(({ x, y }) => ({ x, y })));
      expect(lists.edges.map((e) => e.id)).toEqual(edges.map((e) => e.id));
      expect(lists.edges.every((e) => e.type === 'editable')).toBe(true);
      expect(lists.edges[0]).toMatchObject({
        data: {
          points: [
            { x: 0, y: 0 },
            { x: 0, y: 2 },
          ],
        },
      });
      const lastRouted = Math.max(0, count - 2);
      expect(lists.edges.at(-2)).toMatchObject({
        data: {
          points: [
            { x: lastRouted, y: 0 },
            { x: lastRouted, y: 2 },
          ],
        },
      });
      expect(lists.edges.at(-1)!.data).toBeUndefined();
    },
  );
});

describe('layout slices that know what shows', () => {
  const S = LAYOUT_SLICE_NODES;
  const Q = LAYOUT_QUIET_SLICE;
  const answerFor = (count: number) => ({
    children: Array.from({ length: count }, (_, i) => ({ id: `n${i}`, x: 10 * i, y: 5 })),
    edges: Array.from({ length: count - 1 }, (_, i) => ({
      id: `e${i}`,
      sections: [{ startPoint: { x: i, y: 0 }, endPoint: { x: i, y: 9 } }],
    })),
  });
  const listsOf = (count: number) => ({
    nodes: Array.from({ length: count }, (_, i) => ({ id: `n${i}`, position: { x: -1, y: -1 } })),
    // A chain, and one connection made while the engine ran (no route).
    edges: [
      ...Array.from({ length: count - 1 }, (_, i) => ({ id: `e${i}`, source: `n${i}`, target: `n${i + 1}` })),
      { id: 'late', source: 'n0', target: 'n0', type: 'step' },
    ],
  });

  it.each([
    // nodes, of them in view (the first ones), node slices, connection slices
    ['nothing in view', 3 * S, 0, 1, 1],
    ['the first 70 nodes in view', 3 * S, 70, 3, 3],
    ['every node in view', 3 * S, 3 * S, 3, 3],
    ['more out of view than one slice takes', Q + 10, 0, 2, 2],
  ])('%s: out of view first, then the rest by the small slice', (_name, count, shownCount, nodeSlices, edgeSlices) => {
    const answer = answerFor(count);
    const shownNodes = new Set(Array.from({ length: shownCount }, (_, i) => `n${i}`));
    const start = listsOf(count);
    const shownEdges = new Set(
      start.edges.filter((e) => shownNodes.has(e.source) || shownNodes.has(e.target)).map((e) => e.id),
    );
    const slices = layoutSlices(answer, { node: (id) => shownNodes.has(id), edge: (id) => shownEdges.has(id) });
    expect(slices).toHaveLength(nodeSlices + edgeSlices);
    const quietSlices = Math.ceil((count - shownCount) / Q);
    let now = start as Parameters<ListsSlice>[0];
    slices.forEach((slice, i) => {
      const next = slice(now);
      const movedNodes = next.nodes.filter((n, k) => n !== now.nodes[k]).map((n) => n.id);
      const changedEdges = next.edges.filter((e, k) => e !== now.edges[k]).map((e) => e.id);
      if (i < nodeSlices) {
        expect(changedEdges).toEqual([]);
        // Nodes out of view by Q, then at most S of those in view.
        if (i < quietSlices) expect(movedNodes.length <= Q && movedNodes.every((id) => !shownNodes.has(id))).toBe(true);
        else expect(movedNodes.length <= S && movedNodes.every((id) => shownNodes.has(id))).toBe(true);
      } else {
        expect(movedNodes).toEqual([]);
        if (i === nodeSlices && shownEdges.size < start.edges.length - 1) {
          expect(changedEdges.every((id) => !shownEdges.has(id))).toBe(true);
        }
      }
      now = next;
    });
    // The same lists as one whole apply.
    expect(now).toEqual({
      nodes: applyLayoutPositions(start.nodes, answer),
      edges: makeEdgesEditable(start.edges, answer),
    });
  });

  it('counts a node as shown where it is or where it goes, and a connection by its ends', () => {
    // The view: x from 0 to 100.
    const area: ChartBox = { x: 0, y: -1000, width: 100, height: 2000 };
    const node = (id: string, x: number) => ({ id, position: { x, y: 0 }, measured: { width: 20, height: 20 } });
    const nodes = [node('leaves', 10), node('arrives', 500), node('away', 500), node('edge', -19)];
    const edges = [
      { id: 'a', source: 'away', target: 'leaves' },
      { id: 'b', source: 'away', target: 'away' },
    ];
    const to = { leaves: 900, arrives: 50, away: 800, edge: -30 };
    const answer = { children: Object.entries(to).map(([id, x]) => ({ id, x, y: 0 })) };
    const shown = shownByMove({ nodes, edges }, answer, area);
    expect(nodes.map((n) => shown.node(n.id))).toEqual([true, true, false, true]);
    expect(edges.map((e) => shown.edge(e.id))).toEqual([true, false]);
  });
});

describe('a layout of a chart in separate parts', () => {
  it('lays every part out in slices as one step that one undo takes back whole', async () => {
    const { store, frames, s } = setup();
    // Three chains of 90 steps each: three parts, more nodes than one slice.
    const ids = (part: number) => Array.from({ length: 90 }, (_, i) => `p${part}-${i}`);
    const nodes = [0, 1, 2].flatMap((part) =>
      ids(part).map((id) => ({ id, data: { label: id }, position: { x: 0, y: 0 } })),
    );
    const edges = [0, 1, 2].flatMap((part) =>
      ids(part)
        .slice(1)
        .map((id, i) => ({ id: `${ids(part)[i]}>${id}`, source: ids(part)[i]!, target: id })),
    );
    store.replaceLists(nodes, edges);
    const before = { nodes: s().nodes, edges: s().edges };
    const elk = new ELK();
    let finished = false;
    void autoLayout({
      lists: () => store.getSnapshot(),
      replaceLists: (n, e) => store.replaceLists(n, e),
      replaceListsInSlices: (slices) => store.replaceListsInSlices(slices, (fn) => frames.push(fn)),
      engine: { start() {}, layout: (graph) => elk.layout(JSON.parse(JSON.stringify(graph)) as never) },
      fitView: () => undefined,
      later: () => undefined,
      logError: () => undefined,
      tellFailure: () => undefined,
    }).then(() => (finished = true));
    for (let turns = 0; !finished && turns < 10_000; turns++) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      frames.shift()?.();
    }
    expect(finished).toBe(true);
    // Each part a column of its own, side by side.
    const columns = [0, 1, 2].map(
      (part) =>
        new Set(
          s()
            .nodes.filter((n) => n.id.startsWith(`p${part}-`))
            .map((n) => n.position.x),
        ),
    );
    expect(columns.map((c) => c.size)).toEqual([1, 1, 1]);
    const xs = columns.map((c) => [...c][0]!);
    expect(xs[0]! < xs[1]! && xs[1]! < xs[2]!).toBe(true);
    expect(s().edges.every((e) => e.type === 'editable')).toBe(true);

    expect(store.undo()).toBe(true);
    expect(s().nodes).toEqual(before.nodes);
    expect(s().edges).toEqual(before.edges);
    expect(store.redo()).toBe(true);
    expect(new Set(s().nodes.map((n) => n.position.x)).size).toBe(3);
  });
});
