// Database: a cylinder, its top rim drawn over the fill.
import { pathIcon } from '../shared/icons';
import { outlineKind } from '../shared/outline';

/** The vertical radius of the top and bottom ellipses. */
const RIM = 8;

export const databaseKind = outlineKind({
  type: 'database',
  caption: { en: 'Database', zh: '数据库' },
  here: { en: 'New Database Here', zh: '在此新建数据库' },
  icon: pathIcon('M3 5c0-3 12-3 12 0v8c0 3-12 3-12 0zM3 5c0 3 12 3 12 0'),
  geometry: {
    path: (w, h) => {
      const rx = w / 2 - 1;
      return `M1,${RIM}A${rx},${RIM - 1} 0 0 1 ${w - 1},${RIM}V${h - RIM}A${rx},${RIM - 1} 0 0 1 1,${h - RIM}Z`;
    },
    detail: (w) => `M1,${RIM}A${w / 2 - 1},${RIM - 1} 0 0 0 ${w - 1},${RIM}`,
    inset: { x: 10, top: 2 * RIM + 4, bottom: RIM + 4 },
  },
});
