import { inflateSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { pngChunks } from '../../e2e/shared/png';
import { bandOfSvg, crc32, encodePngInBands } from './pngBands';

/** The chunks of a PNG file, each with its CRC checked. */
function chunks(bytes: Buffer) {
  const out = pngChunks(bytes);
  for (const chunk of out) expect(chunk.crc, chunk.type).toBe(crc32(chunk.covered));
  return out;
}

/** An opaque test picture: pixel (x, y) has red x, green y, blue x + y. */
function pixels(width: number, y0: number, rows: number): Uint8ClampedArray {
  const data = new Uint8ClampedArray(width * rows * 4);
  for (let y = 0; y < rows; y++)
    for (let x = 0; x < width; x++) data.set([x, y0 + y, x + y0 + y, 255], (y * width + x) * 4);
  return data;
}

describe('a PNG written in bands', () => {
  it('has the CRC-32 that PNG uses', () => {
    expect(crc32(new TextEncoder().encode('IEND'))).toBe(0xae426082);
    expect(crc32(new TextEncoder().encode('123456789'))).toBe(0xcbf43926);
  });

  it.each([
    ['one band', 7, 5, 5],
    ['bands that divide the rows', 7, 6, 2],
    ['a last band with fewer rows', 7, 5, 2],
    ['a band per row', 3, 4, 1],
  ])('%s: every row once, in order, as RGB', async (_name, width, height, bandRows) => {
    const asked: [number, number][] = [];
    let pauses = 0;
    const blob = await encodePngInBands({
      width,
      height,
      bandRows,
      readBand: (y, rows) => {
        asked.push([y, rows]);
        return pixels(width, y, rows);
      },
      between: async () => void pauses++,
    });
    expect(blob.type).toBe('image/png');
    const parts = chunks(Buffer.from(await blob.arrayBuffer()));
    expect(parts.map((c) => c.type)).toEqual(['IHDR', 'IDAT', 'IEND']);
    const header = parts[0]!.data;
    expect([header.readUInt32BE(0), header.readUInt32BE(4), ...header.subarray(8)]).toEqual([
      width,
      height,
      8,
      2,
      0,
      0,
      0,
    ]);
    expect(asked.map(([y]) => y)).toEqual(Array.from({ length: Math.ceil(height / bandRows) }, (_, i) => i * bandRows));
    expect(asked.reduce((n, [, rows]) => n + rows, 0)).toBe(height);
    expect(pauses).toBe(asked.length - 1);

    const raw = inflateSync(parts[1]!.data);
    expect(raw.length).toBe(height * (1 + width * 3));
    for (let y = 0; y < height; y++) {
      const row = raw.subarray(y * (1 + width * 3), (y + 1) * (1 + width * 3));
      expect(row[0]).toBe(0);
      const expected = [...pixels(width, y, 1)].filter((_, i) => i % 4 !== 3);
      expect([...row.subarray(1)]).toEqual(expected);
    }
  });

  it('keeps the transparency of a transparent picture as RGBA', async () => {
    const band = pixels(3, 0, 2);
    band[3] = 0;
    band[7] = 128;
    const blob = await encodePngInBands({
      width: 3,
      height: 2,
      bandRows: 1,
      readBand: (y) => band.subarray(y * 12, y * 12 + 12),
      alpha: true,
    });
    const parts = chunks(Buffer.from(await blob.arrayBuffer()));
    expect(parts[0]!.data[9]).toBe(6);
    const raw = inflateSync(parts[1]!.data);
    expect(raw.length).toBe(2 * (1 + 3 * 4));
    expect([...raw.subarray(1, 13)]).toEqual([...band.subarray(0, 12)]);
    expect([...raw.subarray(14, 26)]).toEqual([...band.subarray(12, 24)]);
  });

  it('a band that cannot be read ends the export with its error', async () => {
    const failing = encodePngInBands({
      width: 2,
      height: 4,
      bandRows: 2,
      readBand: (y, rows) => {
        if (y > 0) throw new Error('The picture could not be drawn');
        return pixels(2, y, rows);
      },
    });
    await expect(failing).rejects.toThrow('The picture could not be drawn');
  });
});

describe('a band of an SVG picture', () => {
  const root = (svg: string) => /^<svg[^>]*>/.exec(svg)![0];
  it.each([
    [
      'a view box scaled three times',
      '<svg xmlns="http://www.w3.org/2000/svg" width="2865" height="2400" viewBox="0 0 955 800"><rect/></svg>',
      [2865, 2400, 1200, 600],
      '<svg xmlns="http://www.w3.org/2000/svg" width="2865" height="600" viewBox="0 400 955 200">',
    ],
    [
      'no view box',
      '<svg xmlns="http://www.w3.org/2000/svg" height="90" width="40"><rect/></svg>',
      [40, 90, 30, 60],
      '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="60" viewBox="0 30 40 60">',
    ],
    [
      'a view box that does not start at 0',
      '<svg viewBox="10 20 100 50" width="200" height="100"><g/></svg>',
      [200, 100, 0, 40],
      '<svg width="200" height="40" viewBox="10 20 100 20">',
    ],
  ])('%s', (_name, svg, [width, height, y, rows], expected) => {
    const band = bandOfSvg(svg, width!, height!, y!, rows!);
    expect(root(band)).toBe(expected);
    expect(band.slice(root(band).length)).toBe(svg.slice(root(svg).length));
  });

  it('refuses text without a picture', () => {
    expect(() => bandOfSvg('<html></html>', 10, 10, 0, 5)).toThrow('The picture could not be drawn');
  });
});
