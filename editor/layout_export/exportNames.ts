// Proposed file names and dialog filters of the image export.
import { fileName } from '../model/lifecycle';
import { fileStamp } from '../model/timeStamps';

export type ImageFormat = 'svg' | 'png';

/**
 * The document's name with the picture's extension ("Orders.pmarch" → "Orders.png"); for an untitled
 * document plotmarch_YYYYMMDD_HHMMSS.ext in local time.
 */
export function exportFileName(at: Date, format: ImageFormat, documentPath: string | null = null): string {
  const base = documentPath === null ? '' : fileName(documentPath);
  const stem = base.replace(/\.pmarch$/i, '');
  if (stem !== '' && stem !== '.' && stem !== '..') return `${stem}.${format}`;
  return `plotmarch_${fileStamp(at)}.${format}`;
}

export function imageFilter(format: ImageFormat): { filterName: string; extensions: string[] } {
  return format === 'svg'
    ? { filterName: 'SVG Image', extensions: ['svg'] }
    : { filterName: 'PNG Image', extensions: ['png'] };
}
