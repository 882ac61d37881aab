// Small charts the browser tests open: an order-handling process with one decision.

const node = (id: string, label: string, x: number, y: number, type?: string) => ({
  id,
  ...(type ? { type } : {}),
  data: { label, color: '', borderColor: '#334155', description: '' },
  position: { x, y },
});

const edge = (source: string, target: string, extra: Record<string, unknown> = {}) => ({
  type: 'editable',
  reconnectable: true,
  data: { markerType: 'open-arrow' },
  source,
  target,
  id: `qz-edge__${source}-${target}`,
  ...extra,
});

/**
 * Eight shapes; "In stock?" sends "Yes" out of its left point and "No" out of its right one, but the
 * "Yes" branch was placed on the right, so the drawing crosses itself until it is laid out.
 */
export const ORDER_HANDLING = {
  nodes: [
    node('start', 'Order received', 200, 0, 'input'),
    node('check', 'Check stock', 200, 100),
    node('stock', 'In stock?', 205, 200, 'condition'),
    node('notify', 'Notify customer of delay', 0, 340),
    node('pack', 'Pack items', 420, 340),
    node('pay', 'Take payment', 420, 460),
    node('ship', 'Ship order', 420, 580),
    node('done', 'Done', 200, 700, 'output'),
  ],
  edges: [
    edge('start', 'check'),
    edge('check', 'stock'),
    edge('stock', 'pack', { sourceHandle: 'left-out', label: 'Yes' }),
    edge('stock', 'notify', { sourceHandle: 'right-out', label: 'No' }),
    edge('pack', 'pay'),
    edge('pay', 'ship'),
    edge('ship', 'done'),
    edge('notify', 'done'),
  ],
};
