import { describe, expect, it } from 'vitest';
import { createNodeAt } from '../model/diagram';
import { documentText, readDocument } from '../model/documentText';
import type { FlowNode } from '../model/records';
import { handleCentre, HANDLE_GAP, sideMiddle } from '../drawing/handles';
import { FIXED_TEXT } from '../drawing/testText';
import {
  CREATED_KINDS,
  EDGE_COMPONENTS,
  indexByType,
  NODE_COMPONENTS,
  NODE_KINDS,
  nodeCreation,
  nodeKindOf,
  SHAPE_CHOICES,
  shapeSwitch,
} from '.';
import type { NodeKindModule } from './types';

const env = FIXED_TEXT;

/** Whether the text is well-formed XML as far as elements go: every tag closed, in order. */
function wellFormedTags(svg: string): boolean {
  const open: string[] = [];
  for (const m of svg.matchAll(/<(\/?)([a-zA-Z]+)[^>]*?(\/?)>/g)) {
    if (m[3]) continue;
    if (!m[1]) open.push(m[2]!);
    else if (open.pop() !== m[2]) return false;
  }
  return open.length === 0 && !/<[^>]*</.test(svg);
}

/** The corners of an outline drawn with straight lines only (M, L, H, V, Z), or null for curved outlines. */
function polygon(path: string): [number, number][] | null {
  if (/[^MLHVZ0-9.,\s-]/.test(path)) return null;
  const points: [number, number][] = [];
  let [x, y] = [0, 0];
  for (const [, cmd, args] of path.matchAll(/([MLHVZ])([^MLHVZ]*)/g)) {
    const n = args!
      .split(/[\s,]+/)
      .filter(Boolean)
      .map(Number);
    if (cmd === 'M' || cmd === 'L') [x, y] = [n[0]!, n[1]!];
    else if (cmd === 'H') x = n[0]!;
    else if (cmd === 'V') y = n[0]!;
    else continue;
    points.push([x, y]);
  }
  return points;
}

function onSegment(p: { x: number; y: number }, a: [number, number], b: [number, number]): boolean {
  const cross = (b[0] - a[0]) * (p.y - a[1]) - (b[1] - a[1]) * (p.x - a[0]);
  const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
  const within =
    p.x >= Math.min(a[0], b[0]) - 1 &&
    p.x <= Math.max(a[0], b[0]) + 1 &&
    p.y >= Math.min(a[1], b[1]) - 1 &&
    p.y <= Math.max(a[1], b[1]) + 1;
  return within && Math.abs(cross / length) <= 1.5;
}

const box = (node: FlowNode, kind: NodeKindModule) => ({ node, x: 10, y: 20, ...kind.exportSize(node, env) });

describe('the kind lists', () => {
  it('refuse a type listed twice', () => {
    expect(() => indexByType([{ type: 'a' }, { type: 'b' }, { type: 'a' }], 'node kind')).toThrow(
      'node kind "a" is listed twice',
    );
  });

  it('give the canvas a component for every record type, and draw unknown types as process steps', () => {
    expect(Object.keys(NODE_COMPONENTS).sort()).toEqual(NODE_KINDS.map((k) => k.type).sort());
    expect(Object.keys(EDGE_COMPONENTS).sort()).toEqual([
      'default',
      'editable',
      'simplebezier',
      'smoothstep',
      'step',
      'straight',
    ]);
    for (const type of [undefined, 'default', 'nope', 3, 'toString']) expect(nodeKindOf(type).type).toBe('default');
  });

  it('refuse to create a kind nobody declares', () => {
    expect(() => nodeCreation('nope')).toThrow('no node kind "nope" to create');
  });

  it('offer one shape choice per outline, Start and End switching to a process step', () => {
    expect(SHAPE_CHOICES.map((c) => [c.shape, c.kind.type])).toEqual([
      ['rectangle', 'default'],
      ['diamond', 'condition'],
      ['data', 'data'],
      ['document', 'document'],
      ['subprocess', 'subprocess'],
      ['preparation', 'preparation'],
      ['database', 'database'],
    ]);
  });
});

describe.each(CREATED_KINDS.map((kind) => [kind.creation.name, kind] as const))('the %s kind', (name, kind) => {
  const made = createNodeAt([], 7, nodeCreation(name), { x: 40, y: 60 }).nodes[0]!;

  it('creates its node with its type, a numbered label and the common data first', () => {
    expect(nodeKindOf(made.type)).toBe(kind);
    expect(made.type).toBe(kind.creation.type);
    expect(made.data).toMatchObject({ label: `${kind.creation.labelPrefix}7`, color: '', borderColor: '#334155' });
    expect(Object.keys(made.data!).slice(0, 4)).toEqual(['label', 'color', 'borderColor', 'description']);
    expect(kind.creation.caption.en).not.toBe('');
    expect(kind.creation.caption.zh).not.toBe('');
    expect(kind.creation.here.zh).not.toBe('');
  });

  it('has its handles on its outline, 4 px beyond it', () => {
    const { width, height } = kind.exportSize(made, env);
    const outline = polygon(kind.anchor ? drawnPath(kind, made) : `M0,0H${width}V${height}H0Z`);
    for (const handle of kind.handles) {
      const anchor = kind.anchor?.(handle.side, width, height) ?? sideMiddle(handle.side, width, height);
      expect(anchor.x).toBeGreaterThanOrEqual(0);
      expect(anchor.x).toBeLessThanOrEqual(width);
      expect(anchor.y).toBeGreaterThanOrEqual(0);
      expect(anchor.y).toBeLessThanOrEqual(height);
      const c = handleCentre(handle.side, width, height, anchor);
      expect(Math.hypot(c.x - anchor.x, c.y - anchor.y)).toBeCloseTo(HANDLE_GAP);
      if (outline) {
        const sides = outline.map((p, i) => [p, outline[(i + 1) % outline.length]!] as const);
        expect(sides.some(([a, b]) => onSegment(anchor, a, b))).toBe(true);
      }
    }
  });

  it('draws well-formed SVG holding its label, also for markup in the label', () => {
    const node = { ...made, data: { ...made.data, label: 'a < b & "c"' } };
    const svg = kind.drawSvg(box(node, kind), '', env);
    expect(wellFormedTags(svg)).toBe(true);
    expect(svg).toContain('a &#60; b &#38; &#34;c&#34;');
    expect(svg).not.toContain('NaN');
  });

  it('reads back from the document text as the same record and kind', () => {
    const back = readDocument(documentText([made], [])).nodes![0]!;
    expect(back).toEqual(made);
    expect(nodeKindOf(back.type)).toBe(kind);
  });

  it('is switched to by its shape choice, keeping the data (a decision adds its branch texts)', () => {
    const choice = SHAPE_CHOICES.find((c) => c.shape === kind.shape)!;
    const switched = shapeSwitch({ label: 'L', color: '#fff', extra: 'kept' }, kind.shape)!;
    expect(switched.type).toBe(choice.kind.type);
    expect(switched.patch).toMatchObject({ label: 'L', color: '#fff', extra: 'kept' });
  });
});

/** The outline path a drawn shape's export uses, read back from its drawing. */
function drawnPath(kind: NodeKindModule, node: FlowNode): string {
  const svg = kind.drawSvg({ node, x: 0, y: 0, ...kind.exportSize(node, env) }, '', env);
  return /<path[^>]* d="([^"]+)"/.exec(svg)?.[1] ?? '';
}
