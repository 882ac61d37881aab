// The data every node the editor creates starts with, after its label.
export const NEW_NODE_DATA = { color: '', borderColor: '#334155', description: '' } as const;
