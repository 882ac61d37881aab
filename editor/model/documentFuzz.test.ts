// The reader against random and altered documents: it refuses with its own error or gives lists that
// every consumer (writer, canvas mapping, export, layout request) takes without failing.
import { describe, expect, it } from 'vitest';
import { drawnEdge, drawnNode } from '../canvas/drawnRecords';
import { buildLayoutRequest } from '../layout_export/layoutRequest';
import { renderDiagramSvg } from '../layout_export/svgRender';
import { FIXED_TEXT } from '../drawing/testText';
import { fuzzer } from './documentFuzz';
import { DocumentReadError, documentText, readDocument } from './documentText';

const text = FIXED_TEXT;

describe('reader fuzz', () => {
  it.each([1, 2, 3])('seed %i: 400 texts are refused with a named problem or taken whole', (seed) => {
    const fuzz = fuzzer(seed);
    let accepted = 0;
    for (let i = 0; i < 400; i++) {
      const input = fuzz.text();
      let doc: ReturnType<typeof readDocument>;
      try {
        doc = readDocument(input);
      } catch (error) {
        if (!(error instanceof DocumentReadError)) {
          throw new Error(`text ${i} threw ${String(error)}: ${input.slice(0, 300)}`, { cause: error });
        }
        continue;
      }
      accepted++;
      const ids = new Set(doc.nodes.map((n) => n.id));
      for (const edge of doc.edges) expect(ids.has(edge.source) && ids.has(edge.target)).toBe(true);
      // Written back, it reads as the same document.
      const written = documentText(doc.nodes, doc.edges);
      expect(documentText(readDocument(written).nodes, readDocument(written).edges)).toBe(written);
      doc.nodes.forEach(drawnNode);
      doc.edges.forEach(drawnEdge);
      buildLayoutRequest(doc.nodes, doc.edges);
      const measured = doc.nodes.map((n) => ({ ...n, measured: { width: 150, height: 48 } }));
      renderDiagramSvg({
        nodes: measured,
        edges: doc.edges,
        viewport: { x: 0, y: 0, zoom: 1 },
        width: 800,
        height: 600,
        handleStyle: 'solid-black',
        text,
      });
    }
    // The mix holds both kinds in number.
    expect(accepted).toBeGreaterThan(40);
    expect(accepted).toBeLessThan(380);
  });
});
