// Proposed file names and dialog filters of the image export.

export type ImageFormat = 'svg' | 'png';

const pad2 = (n: number) => String(n).padStart(2, '0');

/** plotmarch_YYYYMMDD_HHMMSS.ext in local time. */
export function exportFileName(at: Date, format: ImageFormat): string {
  const date = `${String(at.getFullYear()).padStart(4, '0')}${pad2(at.getMonth() + 1)}${pad2(at.getDate())}`;
  const time = `${pad2(at.getHours())}${pad2(at.getMinutes())}${pad2(at.getSeconds())}`;
  return `plotmarch_${date}_${time}.${format}`;
}

export function imageFilter(format: ImageFormat): { filterName: string; extensions: string[] } {
  return format === 'svg'
    ? { filterName: 'SVG Image', extensions: ['svg'] }
    : { filterName: 'PNG Image', extensions: ['png'] };
}
