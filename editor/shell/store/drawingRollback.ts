// Drawing rollback: the document as the canvas last drew it without error, so a document the canvas cannot
// draw (a file read, a step) gives way to it instead of leaving an editor that shows nothing.
import type { Fingerprint } from '../../model/lifecycle';
import type { EdgeList, NodeList } from '../../model/records';
import type { Unwritten } from './revisions';

/** The document as drawn: its lists, its file, and what of it was not written. */
export interface DrawnDocument {
  readonly nodes: NodeList;
  readonly edges: EdgeList;
  readonly currentPath: string | null;
  readonly lastSaveTime: string | null;
  /** The file as that document knew it, so its next save and look at the disk compare with its own file. */
  readonly fingerprint: Fingerprint | null;
  readonly diskChanged: boolean;
  readonly hasEdits: boolean;
  readonly unsaved: boolean;
}

/** What the document last drawn held beyond its file. */
export function unwrittenOf(drawn: Pick<DrawnDocument, 'hasEdits' | 'unsaved'>): Unwritten {
  return drawn.hasEdits ? 'edits' : drawn.unsaved ? 'view' : 'nothing';
}

export class DrawingRollback {
  private drawn: DrawnDocument | null = null;

  /** The canvas has drawn `now`. */
  markDrawn(now: DrawnDocument): void {
    const { nodes, edges, currentPath, lastSaveTime, fingerprint, diskChanged, hasEdits, unsaved } = now;
    this.drawn = { nodes, edges, currentPath, lastSaveTime, fingerprint, diskChanged, hasEdits, unsaved };
  }

  /**
   * Drawing `now` failed: the document to go back to, or null when the lists last drawn are these (the
   * failure is not the document's, so there is nothing to go back to).
   */
  failed(now: { nodes: NodeList; edges: EdgeList }): DrawnDocument | null {
    const back = this.drawn;
    if (!back || (back.nodes === now.nodes && back.edges === now.edges)) return null;
    return back;
  }
}
