// Reading the PNG files the editor writes, for the tests: chunks, size, image data.
import { inflateSync } from 'node:zlib';

const SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];

export interface PngChunk {
  type: string;
  data: Buffer;
  /** The CRC stored after the chunk, and the bytes it covers (type and data). */
  crc: number;
  covered: Buffer;
}

/** The chunks of a PNG file, in order; throws when the bytes do not start as a PNG. */
export function pngChunks(png: Uint8Array): PngChunk[] {
  const bytes = Buffer.from(png.buffer, png.byteOffset, png.byteLength);
  if (bytes.length < 8 || SIGNATURE.some((b, i) => bytes[i] !== b)) throw new Error('not a PNG file');
  const out: PngChunk[] = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    out.push({
      type: bytes.toString('latin1', at + 4, at + 8),
      data: bytes.subarray(at + 8, at + 8 + length),
      crc: bytes.readUInt32BE(at + 8 + length),
      covered: bytes.subarray(at + 4, at + 8 + length),
    });
    at += 12 + length;
  }
  return out;
}

/** Width and height from the header (IHDR, the first chunk). */
export function pngSize(png: Uint8Array): { width: number; height: number } {
  const header = pngChunks(png)[0];
  if (header?.type !== 'IHDR') throw new Error('a PNG file without its header first');
  return { width: header.data.readUInt32BE(0), height: header.data.readUInt32BE(4) };
}

/** The image data (every IDAT chunk, inflated): a filter byte and the pixels of each row. */
export function pngImageData(png: Uint8Array): Buffer {
  return inflateSync(
    Buffer.concat(
      pngChunks(png)
        .filter((c) => c.type === 'IDAT')
        .map((c) => c.data),
    ),
  );
}
