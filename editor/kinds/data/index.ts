// Input/Output: a parallelogram leaning right; its side handles sit on the middles of the slanted sides.
import { pathIcon } from '../shared/icons';
import { outlineKind } from '../shared/outline';

/** How far the top edge stands right of the bottom edge. */
const SLANT = 20;

export const dataKind = outlineKind({
  type: 'data',
  caption: { en: 'Input/Output', zh: '输入/输出' },
  here: { en: 'New Input/Output Here', zh: '在此新建输入/输出' },
  icon: pathIcon('M6 4h10l-4 10H2z'),
  geometry: {
    path: (w, h) => `M${SLANT},1H${w - 1}L${w - SLANT},${h - 1}H1Z`,
    inset: { x: SLANT + 6, top: 8, bottom: 8 },
    anchor: (side, w, h) => {
      switch (side) {
        case 'top':
          return { x: w / 2, y: 0 };
        case 'bottom':
          return { x: w / 2, y: h };
        case 'left':
          return { x: SLANT / 2, y: h / 2 };
        case 'right':
          return { x: w - SLANT / 2, y: h / 2 };
      }
    },
  },
});
