// Opening a label editor by key: the request names the node or connection; its component may not be drawn
// yet (a new node, or one outside the view), so a request waits until the component comes to watch it. A
// new node is drawn once to be measured and may then go (outside the view) and come back: the request
// stands until its editor closes, so the component drawn again opens it again.

export type LabelOwner = 'node' | 'edge';

export class LabelEditRequests {
  private pending: string | null = null;
  private readonly watchers = new Map<string, () => void>();

  /** Opens the label editor of `id` now, or as soon as its component is drawn. A newer request replaces it. */
  request(owner: LabelOwner, id: string): void {
    const key = `${owner}:${id}`;
    this.pending = key;
    this.watchers.get(key)?.();
  }

  /** The editor of `id` closed (committed or cancelled): its request is fulfilled. */
  done(owner: LabelOwner, id: string): void {
    if (this.pending === `${owner}:${id}`) this.pending = null;
  }

  /** Drops a request that has not been taken yet. */
  cancel(): void {
    this.pending = null;
  }

  /** The component of `id` listens for requests while it is drawn; returns the end of listening. */
  watch(owner: LabelOwner, id: string, open: () => void): () => void {
    const key = `${owner}:${id}`;
    this.watchers.set(key, open);
    if (this.pending === key) open();
    return () => {
      if (this.watchers.get(key) === open) this.watchers.delete(key);
    };
  }
}
