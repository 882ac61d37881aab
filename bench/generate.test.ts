import { describe, expect, it } from 'vitest';
import { documentText, generateDocument } from './generate';

describe('generated flowchart documents', () => {
  it('gives the same text for the same seed and a different one for another seed', () => {
    expect(documentText(generateDocument(300, 4))).toBe(documentText(generateDocument(300, 4)));
    expect(documentText(generateDocument(300, 4))).not.toBe(documentText(generateDocument(300, 5)));
  });

  it.each([20, 1000, 5000])(
    'has the shape of a flowchart at %i nodes',
    (count) => {
      const doc = generateDocument(count, 11);
      expect(doc.nodes).toHaveLength(count);
      expect(new Set(doc.nodes.map((n) => n.id)).size).toBe(count);
      expect(new Set(doc.edges.map((e) => e.id)).size).toBe(doc.edges.length);
      expect(doc.edges.length / count).toBeGreaterThan(1.2);
      expect(doc.edges.length / count).toBeLessThan(1.4);

      const index = new Map(doc.nodes.map((n, i) => [n.id, i]));
      const outDegree = new Map<string, number>();
      let back = 0;
      for (const e of doc.edges) {
        expect(index.has(e.source) && index.has(e.target)).toBe(true);
        outDegree.set(e.source, (outDegree.get(e.source) ?? 0) + 1);
        // Only loops back use the side points, and both ends are kinds that have them.
        if (index.get(e.target)! < index.get(e.source)!) {
          back++;
          expect([e.sourceHandle, e.targetHandle]).toEqual(['right-out', 'right-in']);
          for (const end of [e.source, e.target])
            expect(['input', 'output']).not.toContain(doc.nodes[index.get(end)!].type);
        } else {
          expect(e.sourceHandle ?? e.targetHandle).toBeUndefined();
        }
      }
      expect(back).toBeGreaterThan(0);
      expect(back / doc.edges.length).toBeLessThan(0.05);
      for (const n of doc.nodes) {
        const degree = outDegree.get(n.id) ?? 0;
        expect(degree).toBeLessThanOrEqual(3);
        // End steps have no way out; only the first node is a Start.
        expect(n.type === 'output').toBe(degree === 0);
      }
      expect(doc.nodes.filter((n) => n.type === 'input')).toHaveLength(1);
      // Thousands of checks: a busy shared machine needs more than the default 5 s.
    },
    60_000,
  );

  it('writes labels of one to four words, some of them Chinese', () => {
    const labels = generateDocument(1000, 2).nodes.map((n) => n.data.label);
    const chinese = labels.filter((l) => /[\u4e00-\u9fff]/.test(l));
    expect(chinese.length / labels.length).toBeGreaterThan(0.05);
    for (const l of labels.filter((x) => !chinese.includes(x))) expect(l.split(' ').length).toBeLessThanOrEqual(4);
  });

  it('writes records with the key order of the editor and no final line feed', () => {
    const text = documentText(generateDocument(3, 1));
    const doc = JSON.parse(text) as { nodes: object[]; edges: object[] };
    expect(Object.keys(doc.nodes[1])).toEqual(expect.arrayContaining(['id', 'data', 'position']));
    expect(Object.keys(doc.edges[0])).toEqual(['type', 'reconnectable', 'data', 'source', 'target', 'id']);
    expect(text.endsWith('}')).toBe(true);
  });

  it('refuses a count that is not a positive whole number', () => {
    for (const bad of [0, -3, 2.5, Number.NaN]) expect(() => generateDocument(bad)).toThrow(/positive integer/);
  });
});
