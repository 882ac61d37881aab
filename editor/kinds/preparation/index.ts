// Preparation: a hexagon, pointed left and right.
import { pathIcon } from '../shared/icons';
import { outlineKind } from '../shared/outline';

/** How far the points stand out of the top and bottom edges. */
const POINT = 20;

export const preparationKind = outlineKind({
  type: 'preparation',
  caption: { en: 'Preparation', zh: '准备' },
  here: { en: 'New Preparation Here', zh: '在此新建准备' },
  icon: pathIcon('M5 4h8l4 5-4 5H5L1 9z'),
  geometry: {
    path: (w, h) => `M${POINT},1H${w - POINT}L${w - 1},${h / 2}L${w - POINT},${h - 1}H${POINT}L1,${h / 2}Z`,
    inset: { x: POINT, top: 8, bottom: 8 },
  },
});
