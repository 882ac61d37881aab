// Document: a rectangle whose bottom edge is a wave; the bottom handle sits on the wave.
import { pathIcon } from '../shared/icons';
import { outlineKind } from '../shared/outline';

/** The wave's depth: its middle lies this far above the box's bottom, its crests within it. */
const WAVE = 8;

export const documentKind = outlineKind({
  type: 'document',
  caption: { en: 'Document', zh: '文档' },
  here: { en: 'New Document Here', zh: '在此新建文档' },
  icon: pathIcon('M3 3h12v10c-3-2-6 2-12 0z'),
  geometry: {
    // The curve's middle (at t = ½) is at h − WAVE and its lowest point about 0.58 WAVE below that.
    path: (w, h) => `M1,1H${w - 1}V${h - WAVE}C${w * 0.75},${h - 3 * WAVE} ${w * 0.25},${h + WAVE} 1,${h - WAVE}Z`,
    inset: { x: 10, top: 8, bottom: WAVE + 8 },
    anchor: (side, w, h) => {
      switch (side) {
        case 'top':
          return { x: w / 2, y: 0 };
        case 'bottom':
          return { x: w / 2, y: h - WAVE };
        case 'left':
          return { x: 0, y: h / 2 };
        case 'right':
          return { x: w, y: h / 2 };
      }
    },
  },
});
