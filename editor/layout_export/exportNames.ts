// Proposed file names and dialog filters of the image export.
import { fileStamp } from '../model/timeStamps';

export type ImageFormat = 'svg' | 'png';

/** plotmarch_YYYYMMDD_HHMMSS.ext in local time. */
export function exportFileName(at: Date, format: ImageFormat): string {
  return `plotmarch_${fileStamp(at)}.${format}`;
}

export function imageFilter(format: ImageFormat): { filterName: string; extensions: string[] } {
  return format === 'svg'
    ? { filterName: 'SVG Image', extensions: ['svg'] }
    : { filterName: 'PNG Image', extensions: ['png'] };
}
