// Subprocess (predefined process): a rectangle with a bar inside each side.
import { pathIcon } from '../shared/icons';
import { outlineKind } from '../shared/outline';

const BAR = 12;

export const subprocessKind = outlineKind({
  type: 'subprocess',
  caption: { en: 'Subprocess', zh: '子流程' },
  here: { en: 'New Subprocess Here', zh: '在此新建子流程' },
  icon: pathIcon('M2 4h14v10H2zM5 4v10M13 4v10', false),
  geometry: {
    path: (w, h) => `M1,1H${w - 1}V${h - 1}H1Z`,
    detail: (w, h) => `M${BAR},1V${h - 1}M${w - BAR},1V${h - 1}`,
    inset: { x: BAR + 6, top: 8, bottom: 8 },
  },
});
