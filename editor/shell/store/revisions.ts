// Whether the document differs from what was last written: the one answer the title ("*"), the periodic save,
// the questions about unsaved edits and the recovery copy all read.
//
// Every change of the lists is a new revision (an edit, undo or redo, but also selection and measurement,
// which the file holds too). A write records the revision it started from, so edits made while it ran stay
// unsaved. Two questions are asked of the same mark:
//   unsaved   the lists differ from the ones last written (the periodic save writes then);
//   hasEdits  the history's present state is not the one last written (the title's "*", the questions):
//             selection and measurement alone are no edits, and undo back to the written state is none.
// A document with edits is always unsaved; the other way round is a change of the view alone.

/** A state of the lists: which document (`generation`), which change of its lists, which history state. */
export interface Revision {
  readonly generation: number;
  readonly change: number;
  readonly step: number;
}

/** What a document that replaced the previous one holds beyond its file. */
export type Unwritten =
  /** nothing: it is the file as read (Open, New) */
  | 'nothing'
  /** changes of the view alone (selection, measured sizes) */
  | 'view'
  /** edits never written (a restored copy, an import) */
  | 'edits';

export interface EditFlags {
  /** The user's document differs from what was last written or opened (the title shows "*"). */
  readonly hasEdits: boolean;
  /** The lists differ from the ones last written, view changes included (the periodic save writes). */
  readonly unsaved: boolean;
}

export class Revisions {
  private generation = 0;
  private change = 0;
  /** The change and history state last written or read; null when no state of this document was. */
  private written: { change: number; step: number } | null = { change: 0, step: 0 };

  /** Counts replaced documents (Open, New, an import, a restore): a write of an older one concerns none now. */
  get documentGeneration(): number {
    return this.generation;
  }

  /** The lists changed in any way. */
  changed(): void {
    this.change++;
  }

  /** The revision now, `step` being the history's present state. */
  now(step: number): Revision {
    return { generation: this.generation, change: this.change, step };
  }

  /**
   * A write of `revision` finished: the file holds it now. False (nothing recorded) when the write belongs to
   * a document since replaced.
   */
  wrote(revision: Revision): boolean {
    if (revision.generation !== this.generation) return false;
    this.written = { change: revision.change, step: revision.step };
    return true;
  }

  /** Another document replaced this one; its history starts at state 0. */
  replaced(unwritten: Unwritten): void {
    this.generation++;
    this.change++;
    if (unwritten === 'edits') this.written = null;
    else this.written = { change: unwritten === 'nothing' ? this.change : -1, step: 0 };
  }

  /** The history state last written, for the history's rule that a written step stays whole. */
  writtenStep(): number | null {
    return this.written?.step ?? null;
  }

  flags(step: number): EditFlags {
    const written = this.written;
    return {
      hasEdits: written === null || written.step !== step,
      unsaved: written === null || written.change !== this.change,
    };
  }
}
