// A PNG written a band of rows at a time, so the whole bitmap never exists at once: each band is drawn,
// read, filtered and handed to the platform's deflate stream, and only the compressed rows are kept.

const SIGNATURE = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);

let crcTable: Uint32Array | undefined;

/** CRC-32 (ISO 3309, as PNG uses it) of `bytes`. */
export function crc32(bytes: Uint8Array): number {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]!) & 0xff]! ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

/** Rows of RGBA pixels as PNG scanlines of RGB (or RGBA with `alpha`), each after its filter byte (0: none). */
export function scanlines(
  rgba: Uint8ClampedArray,
  width: number,
  rows: number,
  alpha = false,
): Uint8Array<ArrayBuffer> {
  const channels = alpha ? 4 : 3;
  const stride = 1 + width * channels;
  const out = new Uint8Array(rows * stride);
  for (let y = 0; y < rows; y++) {
    let o = y * stride + 1;
    let i = y * width * 4;
    if (alpha) {
      out.set(rgba.subarray(i, i + width * 4), o);
      continue;
    }
    for (let x = 0; x < width; x++, i += 4) {
      out[o++] = rgba[i]!;
      out[o++] = rgba[i + 1]!;
      out[o++] = rgba[i + 2]!;
    }
  }
  return out;
}

export interface PngBands {
  width: number;
  height: number;
  /** Rows per band (the last may have fewer). */
  bandRows: number;
  /** The RGBA pixels of `rows` rows from row `y`, opaque unless `alpha`. */
  readBand(y: number, rows: number): Uint8ClampedArray | Promise<Uint8ClampedArray>;
  /** Runs between two bands, so the page can answer meanwhile. */
  between?: () => Promise<void>;
  /** Keeps the pixels' transparency (an RGBA PNG); otherwise the picture is opaque RGB. */
  alpha?: boolean;
}

/** Encodes a picture band by band as an 8-bit RGB PNG, or RGBA with `alpha`. */
export async function encodePngInBands(source: PngBands): Promise<Blob> {
  const { width, height } = source;
  const deflate = new CompressionStream('deflate');
  const writer = deflate.writable.getWriter();
  // Read while writing, so the compressed bytes do not pile up inside the stream.
  const compressed = new Response(deflate.readable).arrayBuffer();
  try {
    for (let y = 0; y < height; y += source.bandRows) {
      const rows = Math.min(source.bandRows, height - y);
      await writer.write(scanlines(await source.readBand(y, rows), width, rows, source.alpha === true));
      if (y + rows < height) await source.between?.();
    }
    await writer.close();
  } catch (error) {
    await writer.abort(error).catch(() => undefined);
    await compressed.catch(() => undefined);
    throw error;
  }
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header[8] = 8; // bits per sample
  header[9] = source.alpha === true ? 6 : 2; // RGBA or RGB
  return new Blob(
    [
      SIGNATURE,
      chunk('IHDR', header),
      chunk('IDAT', new Uint8Array(await compressed)),
      chunk('IEND', new Uint8Array()),
    ],
    { type: 'image/png' },
  );
}

/**
 * The same picture cut to rows `y` to `y + rows` of a `width` × `height` bitmap: the root's size becomes the
 * band's and its view box the band's part of the old one. Drawn alone, a band needs a bitmap of its own size
 * only (a whole picture drawn into a band would be rendered whole first).
 */
export function bandOfSvg(svgText: string, width: number, height: number, y: number, rows: number): string {
  const start = svgText.indexOf('<svg');
  const end = start < 0 ? -1 : svgText.indexOf('>', start);
  if (end < 0) throw new Error('The picture could not be drawn');
  let root = svgText.slice(start, end);
  const box = /\sviewBox="([^"]*)"/.exec(root);
  const view = box
    ? box[1]!
        .trim()
        .split(/[\s,]+/)
        .map(Number)
    : [];
  const [vx, vy, vw, vh] = view.length === 4 && view.every(Number.isFinite) ? view : [0, 0, width, height];
  const scale = vh! / height;
  const band = `${vx} ${vy! + y * scale} ${vw} ${rows * scale}`;
  root = root.replace(/\s(?:width|height|viewBox)="[^"]*"/g, '');
  return `${svgText.slice(0, start)}${root} width="${width}" height="${rows}" viewBox="${band}"${svgText.slice(end)}`;
}
