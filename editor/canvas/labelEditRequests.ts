// Opening a label editor by key: the request names the node or connection; its component may not be drawn
// yet (a new node, or one outside the view), so a request waits until the component comes to watch it.

export type LabelOwner = 'node' | 'edge';

export class LabelEditRequests {
  private pending: string | null = null;
  private readonly watchers = new Map<string, () => void>();

  /** Opens the label editor of `id` now, or as soon as its component is drawn. A newer request replaces it. */
  request(owner: LabelOwner, id: string): void {
    const key = `${owner}:${id}`;
    const open = this.watchers.get(key);
    this.pending = open ? null : key;
    open?.();
  }

  /** Drops a request that has not been taken yet. */
  cancel(): void {
    this.pending = null;
  }

  /** The component of `id` listens for requests while it is drawn; returns the end of listening. */
  watch(owner: LabelOwner, id: string, open: () => void): () => void {
    const key = `${owner}:${id}`;
    this.watchers.set(key, open);
    if (this.pending === key) {
      this.pending = null;
      open();
    }
    return () => {
      if (this.watchers.get(key) === open) this.watchers.delete(key);
    };
  }
}
