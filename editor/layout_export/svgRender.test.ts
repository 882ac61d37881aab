// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { FlowEdge, FlowNode } from '../model/records';
import { sampleEdges, sampleNodes } from '../model/sample';
import {
  chartFrame,
  CREDIT_FOOTER,
  drawDiagramNow,
  PICTURE_MARGIN,
  pictureSvg,
  RECORDS_PER_PIECE,
  renderDiagramSvg,
  renderDiagramSvgInPieces,
  type RenderInput,
} from './svgRender';
import { NODE_KINDS } from '../kinds';
import { FIXED_TEXT } from '../drawing/testText';

const text = FIXED_TEXT;

function measuredSample(): FlowNode[] {
  return sampleNodes().map((n) => ({
    ...n,
    measured: n.type === 'condition' ? { width: 140, height: 80 } : { width: 150, height: 48 },
  }));
}

function render(over: Partial<RenderInput> = {}) {
  const svgText = renderDiagramSvg({
    nodes: measuredSample(),
    edges: sampleEdges(),
    viewport: { x: 10, y: 20, zoom: 1.5 },
    width: 1200,
    height: 800,
    handleStyle: 'solid-black',
    text,
    ...over,
  });
  const doc = new DOMParser().parseFromString(svgText, 'image/svg+xml');
  expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
  return { svgText, doc, svg: doc.documentElement };
}

const node = (id: string, over: Partial<FlowNode> = {}): FlowNode => ({
  id,
  data: { label: id, color: '', borderColor: '#334155', description: '' },
  position: { x: 0, y: 0 },
  measured: { width: 150, height: 48 },
  ...over,
});
const edge = (id: string, source: string, target: string, over: Partial<FlowEdge> = {}): FlowEdge => ({
  id,
  source,
  target,
  ...over,
});

describe('SVG rendering of the diagram', () => {
  it('is a native SVG of the canvas size on white, under the view transform', () => {
    const { svg, svgText } = render();
    expect(svg.localName).toBe('svg');
    expect([svg.getAttribute('width'), svg.getAttribute('height'), svg.getAttribute('viewBox')]).toEqual([
      '1200',
      '800',
      '0 0 1200 800',
    ]);
    expect(svgText).not.toContain('foreignObject');
    const bg = svg.querySelector(':scope > rect')!;
    expect([bg.getAttribute('width'), bg.getAttribute('height'), bg.getAttribute('fill')]).toEqual([
      '1200',
      '800',
      '#fff',
    ]);
    expect(svg.querySelector(':scope > g')!.getAttribute('transform')).toBe('translate(10 20) scale(1.5)');
  });

  it('draws the sample: three rectangles, a diamond, three curves with arrows and three labels', () => {
    const { doc } = render();
    const nodes = doc.querySelector('g.nodes')!;
    expect(nodes.querySelectorAll('rect')).toHaveLength(3);
    expect(nodes.querySelector('polygon')!.getAttribute('points')).toBe('470,152 538,190 470,228 402,190');
    expect(Array.from(nodes.querySelectorAll('text')).map((t) => t.textContent)).toEqual([
      'Start',
      'Process',
      'Decision',
      'End',
    ]);
    const paths = doc.querySelectorAll('g.edges path');
    expect(paths).toHaveLength(3);
    // Start's bottom handle attach point (325, 5 + 48.1 + 10) to Process's top one (175, 150 - 10).
    const numbers = paths[0]!
      .getAttribute('d')!
      .match(/-?[\d.]+/g)!
      .map(Number);
    [325, 63.1, 325, 101.55, 175, 101.55, 175, 140].forEach((n, i) => expect(numbers[i]).toBeCloseTo(n, 9));
    expect(paths[0]!.getAttribute('stroke-dasharray')).toBe('5 5');
    expect(doc.querySelectorAll('g.edges polygon')).toHaveLength(3);
    expect(Array.from(doc.querySelectorAll('g.edge-labels text')).map((t) => t.textContent)).toEqual([
      'next',
      'branch',
      'done',
    ]);
  });

  it.each([
    ['hollow border-less node', { color: '', borderColor: '' }, ['#fff', '#cbd5e1', '#333', null]],
    ['filled node', { color: '#10B981', borderColor: '' }, ['#10B981', '#10B981', '#fff', null]],
    [
      'dashed outline',
      { color: '', borderColor: '#334155', borderStyle: 'dashed' },
      ['#fff', '#334155', '#333', '3 3'],
    ],
  ])('colours a %s', (_name, data, [fill, stroke, textFill, dash]) => {
    const { doc } = render({ nodes: [node('a', { data: { label: 'A', ...data } })], edges: [] });
    const rect = doc.querySelector('g.nodes rect')!;
    expect([
      rect.getAttribute('fill'),
      rect.getAttribute('stroke'),
      doc.querySelector('g.nodes text')!.getAttribute('fill'),
      rect.getAttribute('stroke-dasharray'),
    ]).toEqual([fill, stroke, textFill, dash]);
  });

  it.each([
    [undefined, 'Node'],
    ['input', 'Input'],
    ['output', 'Output'],
    ['condition', 'Condition'],
    ['mystery', 'Node'],
  ])('shows the fallback word of type %s for an empty label', (type, word) => {
    const { doc } = render({ nodes: [node('a', { ...(type ? { type } : {}), data: { label: '' } })], edges: [] });
    expect(doc.querySelector('g.nodes text')!.textContent).toBe(word);
  });

  it('wraps a long label and grows the box by whole lines', () => {
    // 6.5 px a character: 17 characters fit in 112 px.
    const label = 'alpha beta gamma delta epsilon';
    const { doc } = render({
      nodes: [node('a', { data: { label }, measured: { width: 150, height: 74 } })],
      edges: [],
    });
    const lines = Array.from(doc.querySelectorAll('g.nodes tspan')).map((t) => t.textContent);
    expect(lines).toEqual(['alpha beta gamma', 'delta epsilon']);
    expect(Number(doc.querySelector('g.nodes rect')!.getAttribute('height'))).toBeCloseTo(22 + 2 * 26.1 - 1, 6);
  });

  it('keeps the line breaks of multi-line labels on nodes, decisions and connection labels', () => {
    const { doc } = render({
      nodes: [
        node('a', { data: { label: 'Pack\nitems' }, measured: { width: 150, height: 74 } }),
        node('d', { type: 'condition', data: { label: 'In\nstock?' }, position: { x: 0, y: 200 } }),
      ],
      edges: [edge('ad', 'a', 'd', { label: 'Yes\nnow' })],
    });
    const nodeLines = Array.from(doc.querySelectorAll('g.nodes text')).map((t) =>
      Array.from(t.querySelectorAll('tspan')).map((s) => s.textContent),
    );
    expect(nodeLines).toEqual([
      ['Pack', 'items'],
      ['In', 'stock?'],
    ]);
    const label = doc.querySelector('g.edge-labels text')!;
    expect(Array.from(label.querySelectorAll('tspan')).map((s) => s.textContent)).toEqual(['Yes', 'now']);
    // The box holds both rows.
    expect(Number(doc.querySelector('g.edge-labels rect')!.getAttribute('height'))).toBeCloseTo(2 * 26.1 + 4, 6);
  });

  it('skips nodes not yet measured and connections whose node or handle is missing', () => {
    const { doc } = render({
      nodes: [node('a'), node('b', { measured: undefined }), node('c', { type: 'input' })],
      edges: [
        edge('ab', 'a', 'b'),
        edge('ax', 'a', 'x'),
        edge('ac', 'a', 'c'),
        edge('ca-bad', 'c', 'a', { sourceHandle: 'left-out' }),
        edge('ok', 'c', 'a'),
      ],
    });
    expect(doc.querySelectorAll('g.nodes g')).toHaveLength(2);
    expect(doc.querySelectorAll('g.edges path')).toHaveLength(1);
  });

  it('draws a selected connection and its markers as unselected and raises selected nodes above labels', () => {
    const chart = (selected: boolean) =>
      render({
        nodes: [node('a'), node('b', { position: { x: 0, y: 200 }, selected: true })],
        edges: [edge('ab', 'a', 'b', { selected, label: 'go', data: { markerType: 'hollow-diamond-arrow' } })],
      });
    const { doc } = chart(true);
    expect(doc.querySelector('g.edges')!.outerHTML).toBe(chart(false).doc.querySelector('g.edges')!.outerHTML);
    expect(doc.querySelector('g.edges')!.outerHTML).not.toContain('#2196F3');
    const markers = Array.from(doc.querySelectorAll('g.edges polygon'));
    expect(markers.map((m) => m.getAttribute('fill'))).toEqual(['none', '#fff']);
    // Target arrow into the top handle at (75, 190): tip there, base 10 above.
    expect(markers[0]!.getAttribute('points')).toBe('75,190 80,180 70,180');
    const groups = Array.from(doc.querySelectorAll('svg > g > g')).map((g) => g.getAttribute('class'));
    expect(groups).toEqual(['edges', 'nodes', 'edge-labels', 'selected-nodes']);
    expect(doc.querySelector('g.selected-nodes text')!.textContent).toBe('b');
  });

  it.each([
    ['dashed', '8 4'],
    ['dotted', '2 4'],
    ['solid', null],
  ])('gives a %s connection the dash pattern %s and solid markers', (lineStyle, dash) => {
    const { doc } = render({
      nodes: [node('a'), node('b', { position: { x: 0, y: 200 } })],
      edges: [edge('ab', 'a', 'b', { data: { lineStyle }, animated: true })],
    });
    const path = doc.querySelector('g.edges path')!;
    expect(path.getAttribute('stroke-dasharray')).toBe(dash ?? '5 5');
    expect(doc.querySelector('g.edges polygon')!.getAttribute('stroke-dasharray')).toBeNull();
  });

  it('draws standard connections plainly, without markers, with their small label', () => {
    const { doc } = render({
      nodes: [node('a'), node('b', { position: { x: 0, y: 200 } })],
      edges: [
        edge('s', 'a', 'b', { type: 'straight', label: 'plain', data: { markerType: 'filled-arrow' } }),
        edge('t', 'a', 'b', { type: 'step', selected: true }),
      ],
    });
    const paths = Array.from(doc.querySelectorAll('g.edges path'));
    expect(paths.map((p) => [p.getAttribute('d'), p.getAttribute('stroke'), p.getAttribute('stroke-width')])).toEqual([
      ['M75,58.1 L75,190', '#b1b1b7', '1'],
      ['M75,58.1 L75,78.1 L75,124.05 L75,124.05 L75,170 L75,190', '#b1b1b7', '1'],
    ]);
    expect(doc.querySelectorAll('g.edges polygon')).toHaveLength(0);
    const label = doc.querySelector('g.edges text')!;
    expect([label.textContent, label.getAttribute('font-size'), label.getAttribute('fill')]).toEqual([
      'plain',
      '10',
      '#000',
    ]);
  });

  it('writes only known stroke properties with plain values from a connection style, never an outside reference', () => {
    const hostile = {
      stroke: 'url(https://example.org/p.svg#x)',
      'fill;background:url(https://example.org/a)': 'x',
      strokeDasharray: '1;background-image:url(https://example.org/b)',
      strokeWidth: '2}@import "https://example.org/c.css"',
      0: 'x',
      opacity: 0.5,
      strokeLinecap: 'round',
    };
    const { svgText, doc } = render({
      nodes: [node('a'), node('b', { position: { x: 0, y: 200 } })],
      edges: [edge('e', 'a', 'b', { style: hostile }), edge('s', 'a', 'b', { type: 'step', style: hostile })],
    });
    // The only reference left is the picture's own shadow filter.
    expect(svgText).not.toMatch(/url\((?!#pm-node-shadow\))|@import|example\.org|background/);
    const styles = Array.from(doc.querySelectorAll('g.edges path')).map((p) => p.getAttribute('style'));
    expect(styles).toEqual(['opacity:0.5;stroke-linecap:round', 'opacity:0.5;stroke-linecap:round']);
    expect(doc.querySelector('g.edges path')!.getAttribute('stroke')).toBe('#555');
  });

  it('draws an empty diagram as a white picture of the canvas size', () => {
    const { svg } = render({ nodes: [], edges: [], width: 900, height: 600 });
    expect(svg.querySelectorAll('path, polygon, text, circle')).toHaveLength(0);
    expect(svg.querySelector(':scope > rect')!.getAttribute('width')).toBe('900');
  });

  it('sizes the picture by the scale and keeps the canvas area as the viewBox', () => {
    const { svg } = render({ scale: 3 });
    expect([svg.getAttribute('width'), svg.getAttribute('height'), svg.getAttribute('viewBox')]).toEqual([
      '3600',
      '2400',
      '0 0 1200 800',
    ]);
  });

  it('never draws handles or rings, whatever the kinds, the handle style and the selection', () => {
    const edges = [
      edge('1', 'a', 'b'),
      edge('2', 'a', 'b', { sourceHandle: null, targetHandle: 'left-in' }),
      edge('4', 'b', 'a', { sourceHandle: 'right-out', targetHandle: 'right-in', selected: true }),
    ];
    for (const handleStyle of ['solid-black', 'hollow-black', 'light-gray']) {
      for (const a of NODE_KINDS) {
        for (const b of NODE_KINDS) {
          const nodes = [
            node('a', { type: a.type, selected: true }),
            node('b', { type: b.type, position: { x: 300, y: 0 } }),
          ];
          const { svgText } = render({ nodes, edges, handleStyle });
          expect(svgText, `${a.type} → ${b.type}`).not.toMatch(/<circle|<ellipse|#2196F3/i);
        }
      }
    }
  });

  it.each([
    ['markup characters', 'a < b & "c"', 'a < b & "c"'],
    ['characters XML cannot hold', 'x\u0001y\uFFFF\uD800z', 'xyz'],
    ['a surrogate pair', 'ok \uD83D\uDE00', 'ok \uD83D\uDE00'],
  ])('writes label text with %s as well-formed XML', (_name, label, shown) => {
    const { doc } = render({ nodes: [node('a', { data: { label } })], edges: [] });
    expect(doc.querySelector('g.nodes text')!.textContent).toBe(shown);
  });

  it('uses the hollow handle style for attach points', () => {
    const { doc } = render({
      nodes: [node('a'), node('b', { position: { x: 0, y: 200 } })],
      edges: [edge('ab', 'a', 'b')],
      handleStyle: 'hollow-black',
    });
    expect(doc.querySelector('g.edges path')!.getAttribute('d')!.startsWith('M75,56.6 ')).toBe(true);
  });
});

describe('drawing in pieces', () => {
  it('gives the same text as drawing at once, pausing between pieces, for a diagram of several pieces', async () => {
    const count = RECORDS_PER_PIECE * 2 + 7;
    const nodes = Array.from({ length: count }, (_, i) =>
      node(`n${i}`, {
        type: ['input', 'default', 'condition', 'output'][i % 4],
        position: { x: (i % 20) * 200, y: Math.floor(i / 20) * 120 },
        selected: i % 9 === 0,
        ...(i % 4 === 2 ? { measured: { width: 140, height: 80 } } : {}),
      }),
    );
    const edges = nodes.slice(1).map((n, i) => edge(`e${i}`, nodes[i]!.id, n.id, { label: i % 3 ? '' : `step ${i}` }));
    const input: RenderInput = {
      nodes,
      edges,
      viewport: { x: -40, y: 12, zoom: 0.5 },
      width: 1200,
      height: 800,
      handleStyle: 'hollow-black',
      text,
    };
    let pauses = 0;
    const inPieces = await renderDiagramSvgInPieces(input, async () => void pauses++);
    expect(inPieces).toBe(renderDiagramSvg(input));
    expect(pauses).toBeGreaterThan(1);
  });
});

/** Points along every drawn outline of a picture, in picture coordinates, sampled independently of the bounds code. */
function drawnPoints(doc: Document): { x: number; y: number }[] {
  const transform = doc.querySelector('svg > g')!.getAttribute('transform')!;
  const [tx, ty] = /translate\(([-\d.e]+) ([-\d.e]+)\)/.exec(transform)!.slice(1).map(Number);
  const points: { x: number; y: number }[] = [];
  const at = (x: number, y: number) => points.push({ x: x + tx!, y: y + ty! });
  for (const polygon of doc.querySelectorAll('svg > g polygon')) {
    for (const pair of polygon.getAttribute('points')!.trim().split(/\s+/)) {
      const [x, y] = pair.split(',').map(Number);
      at(x!, y!);
    }
  }
  for (const rect of doc.querySelectorAll('svg > g rect')) {
    const [x, y, w, h] = ['x', 'y', 'width', 'height'].map((a) => Number(rect.getAttribute(a) ?? 0));
    at(x!, y!);
    at(x! + w!, y! + h!);
  }
  for (const path of doc.querySelectorAll('svg > g path')) {
    const tokens = path.getAttribute('d')!.match(/[A-Za-z]|-?[\d.]+(?:e-?\d+)?/g)!;
    let cur = [0, 0];
    let cmd = 'M';
    for (let i = 0; i < tokens.length;) {
      if (/[A-Za-z]/.test(tokens[i]!)) cmd = tokens[i++]!;
      const take = (n: number) => tokens.slice(i, (i += n)).map(Number);
      if (cmd === 'C' || cmd === 'Q') {
        const ps = [cur, ...chunk(take(cmd === 'C' ? 6 : 4))];
        for (let k = 0; k <= 64; k++) {
          const p = deCasteljau(ps, k / 64);
          at(p[0]!, p[1]!);
        }
        cur = ps.at(-1)!;
      } else {
        cur = take(2);
        at(cur[0]!, cur[1]!);
      }
    }
  }
  return points;
}
const chunk = (xs: number[]) => xs.flatMap((_, i) => (i % 2 ? [] : [[xs[i]!, xs[i + 1]!]]));
function deCasteljau(ps: number[][], t: number): number[] {
  if (ps.length === 1) return ps[0]!;
  return deCasteljau(
    ps.slice(1).map((p, i) => [ps[i]![0]! + (p[0]! - ps[i]![0]!) * t, ps[i]![1]! + (p[1]! - ps[i]![1]!) * t]),
    t,
  );
}

describe('picture cropped to the chart', () => {
  const crop = (nodes: FlowNode[], edges: FlowEdge[], credit: boolean) => {
    const drawing = drawDiagramNow({ nodes, edges, handleStyle: 'solid-black', text });
    const frame = chartFrame(drawing.bounds, credit)!;
    const doc = new DOMParser().parseFromString(pictureSvg(drawing.layers, frame, 1, true), 'image/svg+xml');
    return { frame, doc, bounds: drawing.bounds! };
  };
  // A loop back from the lower node's bottom into the upper node's top swings outside both boxes, with a
  // label wider than a node and a diamond marker at its start.
  const loop = edge('back', 'b', 'a', {
    label: 'a label much wider than either node box',
    data: { markerType: 'filled-diamond-arrow' },
  });
  const side = edge('side', 'a', 'b', { sourceHandle: 'right-out', targetHandle: 'right-in', type: 'smoothstep' });

  it.each([
    ['one node', [node('a', { position: { x: 100, y: 50 } })], [], { x: 99, y: 49, width: 152, height: 50.1 }],
    ['the sample', measuredSample(), sampleEdges(), null],
    ['a loop with a wide label and markers', [node('a'), node('b', { position: { x: 40, y: 160 } })], [loop], null],
    ['a side route', [node('a'), node('b', { position: { x: -30, y: 120 } })], [side, loop], null],
  ])('%s: everything drawn lies inside the margin, and something touches each side', (_n, nodes, edges, box) => {
    for (const credit of [false, true]) {
      const { frame, doc, bounds } = crop(nodes, edges, credit);
      expect(doc.querySelectorAll('g.edges path')).toHaveLength(edges.length);
      if (box) for (const key of ['x', 'y', 'width', 'height'] as const) expect(bounds[key]).toBeCloseTo(box[key], 9);
      const points = drawnPoints(doc);
      const xs = points.map((p) => p.x);
      const ys = points.map((p) => p.y);
      const bottom = frame.height - (credit ? CREDIT_FOOTER : 0);
      // Outlines drawn inside their box, strokes and whole pixels: within 4 px of the margin on each side.
      expect(Math.min(...xs)).toBeGreaterThanOrEqual(PICTURE_MARGIN - 0.01);
      expect(Math.min(...xs)).toBeLessThan(PICTURE_MARGIN + 4);
      expect(Math.max(...xs)).toBeLessThanOrEqual(frame.width - PICTURE_MARGIN + 0.01);
      expect(Math.max(...xs)).toBeGreaterThan(frame.width - PICTURE_MARGIN - 4);
      expect(Math.min(...ys)).toBeGreaterThanOrEqual(PICTURE_MARGIN - 0.01);
      expect(Math.min(...ys)).toBeLessThan(PICTURE_MARGIN + 4);
      expect(Math.max(...ys)).toBeLessThanOrEqual(bottom - PICTURE_MARGIN + 0.01);
      expect(Math.max(...ys)).toBeGreaterThan(bottom - PICTURE_MARGIN - 4);
    }
  });

  it('leaves the footer for the credit line below the chart only when it is on', () => {
    const nodes = [node('a', { position: { x: 100, y: 50 } })];
    const off = crop(nodes, [], false).frame;
    const on = crop(nodes, [], true).frame;
    expect([off.width, off.height]).toEqual([200, 99]);
    expect([on.width, on.height, on.viewport]).toEqual([200, 99 + CREDIT_FOOTER, off.viewport]);
  });

  it('has no frame for an empty chart, and draws no page under a transparent picture', () => {
    expect(chartFrame(drawDiagramNow({ nodes: [], edges: [], handleStyle: null, text }).bounds, true)).toBeNull();
    const frame = { width: 10, height: 10, viewport: { x: 0, y: 0, zoom: 1 } };
    expect(pictureSvg('', frame, 1, false)).not.toContain('<rect');
    expect(pictureSvg('', frame, 1, true)).toContain('fill="#fff"');
  });
});
