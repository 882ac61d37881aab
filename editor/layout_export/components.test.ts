import ELK from 'elkjs/lib/elk.bundled.js';
import { describe, expect, it } from 'vitest';
import { COMPONENT_GAP, layoutInParts, placeParts, splitRequest } from './components';
import type { LayoutEngine } from './layoutEngine';
import { answerPositions, answerRoutes, buildLayoutRequest, type LayoutEdge, type LayoutNode } from './layoutRequest';

const node = (id: string, type?: string, width = 150, height = 48): LayoutNode => ({
  id,
  ...(type ? { type } : {}),
  position: { x: 0, y: 0 },
  measured: { width, height },
});
const edge = (id: string, source: string, target: string, sourceHandle?: string): LayoutEdge => ({
  id,
  source,
  target,
  ...(sourceHandle ? { sourceHandle } : {}),
});

// Three parts, their nodes interleaved in the list: a branching chart (a condition whose two ways meet
// again), a chain of two, and a lone node.
const NODES: LayoutNode[] = [
  node('a1', 'input'),
  node('b1'),
  node('a2', 'condition', 140, 80),
  node('c1', 'output'),
  node('a3'),
  node('b2'),
  node('a4'),
  node('a5', 'output'),
];
const EDGES: LayoutEdge[] = [
  edge('a1-a2', 'a1', 'a2'),
  edge('b1-b2', 'b1', 'b2'),
  edge('a2-a3', 'a2', 'a3', 'left-out'),
  edge('a2-a4', 'a2', 'a4', 'right-out'),
  edge('a3-a5', 'a3', 'a5'),
  edge('a4-a5', 'a4', 'a5'),
];

/** The engine as the worker runs it, on a copy of each request; counts the requests. */
function elkEngine() {
  const elk = new ELK();
  const requests: { children: { id: string }[] }[] = [];
  const engine: LayoutEngine = {
    start() {},
    layout: (graph) => {
      const copy = JSON.parse(JSON.stringify(graph)) as { children: { id: string }[] };
      requests.push(copy);
      return elk.layout(copy as never);
    },
  };
  return { engine, requests };
}

type Box = { id: string; x: number; y: number; width: number; height: number };

function boxes(answer: unknown): Box[] {
  return ((answer as { children: Box[] }).children ?? []).map(({ id, x, y, width, height }) => ({
    id,
    x,
    y,
    width,
    height,
  }));
}

const partOf = (id: string) => id[0]!;

describe('splitting a layout request into connected parts', () => {
  it('gives each part its nodes and connections in the order of the request, ends through ports included', () => {
    const request = buildLayoutRequest(NODES, EDGES);
    // The condition's ways out leave through ports, so parts must be joined through port names too.
    expect(request.edges.find((e) => e.id === 'a2-a3')!.sources[0]).toMatch(/^port:/);
    const parts = splitRequest(request);
    expect(parts.map((p) => p.children.map((c) => c.id))).toEqual([
      ['a1', 'a2', 'a3', 'a4', 'a5'],
      ['b1', 'b2'],
      ['c1'],
    ]);
    expect(parts.map((p) => p.edges.map((e) => e.id))).toEqual([
      ['a1-a2', 'a2-a3', 'a2-a4', 'a3-a5', 'a4-a5'],
      ['b1-b2'],
      [],
    ]);
    for (const part of parts) expect(part.layoutOptions).toEqual(request.layoutOptions);
  });

  it.each<[string, LayoutNode[], LayoutEdge[]]>([
    ['a connected chart', NODES.filter((n) => n.id.startsWith('a')), EDGES.filter((e) => e.id.startsWith('a'))],
    ['a single node', [node('x')], []],
    ['an empty chart', [], []],
  ])('hands %s on as the very same request', (_case, nodes, edges) => {
    const request = buildLayoutRequest(nodes, edges);
    expect(splitRequest(request)).toEqual([request]);
    expect(splitRequest(request)[0]).toBe(request);
  });

  it('keeps a connection to a node the request lacks with its known end, so the engine still refuses it', () => {
    const request = buildLayoutRequest([node('p'), node('q')], [edge('ghost', 'p', 'nowhere')]);
    const parts = splitRequest(request);
    expect(parts.map((p) => p.edges.map((e) => e.id))).toEqual([['ghost'], []]);
  });
});

describe('placing parts in rows', () => {
  it.each<[string, { width: number; height: number }[], { x: number; y: number }[]]>([
    [
      'parts that fit one row stand left to right, tops level',
      [
        { width: 100, height: 300 },
        { width: 100, height: 200 },
        { width: 100, height: 100 },
      ],
      [
        { x: 0, y: 0 },
        { x: 100 + COMPONENT_GAP, y: 0 },
        { x: 200 + 2 * COMPONENT_GAP, y: 0 },
      ],
    ],
    [
      'a row full for the aspect goes on below the tallest of the row before',
      [
        { width: 100, height: 100 },
        { width: 100, height: 60 },
        { width: 100, height: 100 },
        { width: 100, height: 100 },
      ],
      [
        { x: 0, y: 0 },
        { x: 100 + COMPONENT_GAP, y: 0 },
        { x: 0, y: 100 + COMPONENT_GAP },
        { x: 100 + COMPONENT_GAP, y: 100 + COMPONENT_GAP },
      ],
    ],
    [
      'a part wider than the rest has a row of its own',
      [
        { width: 100, height: 50 },
        { width: 2000, height: 50 },
        { width: 100, height: 50 },
      ],
      [
        { x: 0, y: 0 },
        { x: 0, y: 50 + COMPONENT_GAP },
        { x: 0, y: 100 + 2 * COMPONENT_GAP },
      ],
    ],
  ])('%s', (_case, sizes, places) => {
    expect(placeParts(sizes)).toEqual(places);
  });
});

describe('layout one connected part at a time', () => {
  it('lays each part out as the engine lays it out alone, moved to its place, without overlaps', async () => {
    const { engine, requests } = elkEngine();
    const request = buildLayoutRequest(NODES, EDGES);
    const answer = await layoutInParts(engine, request);
    // The lone node needs no engine run.
    expect(requests.map((r) => r.children.map((c) => c.id))).toEqual([
      ['a1', 'a2', 'a3', 'a4', 'a5'],
      ['b1', 'b2'],
    ]);
    const placed = boxes(answer);
    expect(placed.map((b) => b.id)).toEqual(NODES.map((n) => n.id));

    // Within a part, places relative to each other are the engine's own for that part.
    const alone = await new ELK().layout(JSON.parse(JSON.stringify(splitRequest(request)[0])) as never);
    const ownA = boxes(alone);
    const shift = { x: placed[0]!.x - ownA[0]!.x, y: placed[0]!.y - ownA[0]!.y };
    for (const own of ownA) {
      const b = placed.find((p) => p.id === own.id)!;
      expect([b.x - shift.x, b.y - shift.y]).toEqual([own.x, own.y]);
    }

    // Parts in reading order (rows top to bottom, left to right in a row) by their first nodes, with as
    // much room between two parts as between two nodes of a layer.
    const extent = (p: string) => {
      const list = placed.filter((b) => partOf(b.id) === p);
      return {
        left: Math.min(...list.map((b) => b.x)),
        right: Math.max(...list.map((b) => b.x + b.width)),
        top: Math.min(...list.map((b) => b.y)),
        bottom: Math.max(...list.map((b) => b.y + b.height)),
      };
    };
    const parts = ['a', 'b', 'c'].map(extent);
    for (let i = 1; i < parts.length; i++) {
      const [p, q] = [parts[i - 1]!, parts[i]!];
      const sameRow = q.top === p.top;
      if (sameRow) expect(p.right + 60).toBeLessThanOrEqual(q.left);
      else expect(q.top).toBeGreaterThan(p.top);
    }
    for (const [i, p] of parts.entries())
      for (const q of parts.slice(i + 1))
        expect(
          p.right + 60 <= q.left || q.right + 60 <= p.left || p.bottom + 60 <= q.top || q.bottom + 60 <= p.top,
        ).toBe(true);
    for (const p of placed)
      for (const q of placed) {
        if (p === q) continue;
        const apart = p.x + p.width <= q.x || q.x + q.width <= p.x || p.y + p.height <= q.y || q.y + q.height <= p.y;
        expect(apart, `${p.id} and ${q.id} overlap`).toBe(true);
      }

    // Routes moved with their nodes: each starts on its source's box and ends on its target's.
    const routes = answerRoutes(answer);
    expect([...routes.keys()].sort()).toEqual(EDGES.map((e) => e.id).sort());
    const on = (pt: { x: number; y: number }, id: string) => {
      const box = placed.find((x) => x.id === id)!;
      return (
        pt.x >= box.x - 0.5 &&
        pt.x <= box.x + box.width + 0.5 &&
        pt.y >= box.y - 0.5 &&
        pt.y <= box.y + box.height + 0.5
      );
    };
    for (const e of EDGES) {
      const route = routes.get(e.id)!;
      expect(on(route[0]!, e.source), `${e.id} starts on ${e.source}`).toBe(true);
      expect(on(route.at(-1)!, e.target), `${e.id} ends on ${e.target}`).toBe(true);
    }
  });

  it('gives a connected chart the engine answer unchanged', async () => {
    const { engine } = elkEngine();
    const nodes = NODES.filter((n) => n.id.startsWith('a'));
    const edges = EDGES.filter((e) => e.id.startsWith('a'));
    const request = buildLayoutRequest(nodes, edges);
    const direct = await new ELK().layout(JSON.parse(JSON.stringify(request)) as never);
    const answer = await layoutInParts(engine, request);
    expect(answerPositions(answer)).toEqual(answerPositions(direct));
    expect(answerRoutes(answer)).toEqual(answerRoutes(direct));
  });

  it('fails as a whole when the engine fails on one part', async () => {
    const { engine: elk } = elkEngine();
    const engine: LayoutEngine = {
      start() {},
      layout: (graph) =>
        (graph as { children: { id: string }[] }).children.some((c) => c.id === 'b1')
          ? Promise.reject(new Error('Maximum call stack size exceeded'))
          : elk.layout(graph),
    };
    await expect(layoutInParts(engine, buildLayoutRequest(NODES, EDGES))).rejects.toThrow(
      'Maximum call stack size exceeded',
    );
  });
});
