// Start: the rectangle with one outgoing point at the bottom.
import type { HandleDef } from '../../drawing/handles';
import { pathIcon } from '../shared/icons';
import { rectComponent } from '../shared/RectShape';
import { NEW_NODE_DATA } from '../shared/newNode';
import { rectKind } from '../shared/rect';

const handles: readonly HandleDef[] = [{ id: null, role: 'source', side: 'bottom' }];
const fallbackText = 'Input';

export const startKind = rectKind({
  type: 'input',
  creation: {
    name: 'start',
    type: 'input',
    labelPrefix: 'Start ',
    data: NEW_NODE_DATA,
    caption: { en: 'Start', zh: '开始' },
    here: { en: 'New Start Here', zh: '在此新建开始' },
    icon: pathIcon('M4 9h10M10 5l4 4-4 4'),
    place: 'button',
    size: { width: 150, height: 48 },
    colour: { rest: '#059669', hover: '#047857' },
  },
  shapeTarget: false,
  fallbackText,
  handles,
  component: rectComponent('StartNode', { handles, fallbackText }),
});
