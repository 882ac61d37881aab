// The recovery copy of a document with edits: written at most RECOVERY_DELAY_MS after an edit (after the
// drag, when one is under way), removed when the document is clean again, saved or given up; a copy that
// cannot be written is reported until one is.
import type { Clock, Fingerprint } from '../../model/lifecycle';
import type { DocumentTextService } from '../../model/documentTextService';
import type { EdgeList, NodeList } from '../../model/records';
import { isMissingCommand, type RecoveryCopy, type SessionHost } from '../hostCommands';

/** The recovery copy is written at most this long after an edit. */
export const RECOVERY_DELAY_MS = 4_000;

export interface RecoveryDeps {
  clock: Clock;
  session: Pick<SessionHost, 'writeRecovery' | 'discardRecovery' | 'takeRecovery'>;
  documentText: Pick<DocumentTextService, 'write'>;
  log(prefix: string, error: unknown): void;
  hasEdits(): boolean;
  dragOpen(): boolean;
  /** What the copy holds: the lists and the path now. */
  content(): { nodes: NodeList; edges: EdgeList; path: string | null };
  /** The file's fingerprint as this document knows it when the copy goes out, so a restore can tell. */
  fingerprint(): Fingerprint | null;
  /** The copy could not be written (the reason), or could again (null). */
  problem(reason: string | null): void;
}

function reasonOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class RecoveryCopies {
  private timer: unknown = undefined;
  /** The copy's delay ran out during a drag; it is written when the drag ends. */
  private due = false;
  /** Recovery commands run one after another, so a late write never follows a removal. */
  private chain: Promise<void> = Promise.resolve();
  /** A recovery copy may exist for this window. */
  private kept = false;

  constructor(private readonly deps: RecoveryDeps) {}

  /** After an edit: the copy is written within the delay; a copy due during a drag is written when it ends. */
  schedule(): void {
    if (this.due && !this.deps.dragOpen()) {
      this.due = false;
      this.write();
      return;
    }
    if (this.timer !== undefined || this.due || !this.deps.hasEdits()) return;
    this.timer = this.deps.clock.setInterval(() => {
      this.cancel();
      // Building the copy's text takes a while in a big document: not in the middle of a drag.
      if (this.deps.dragOpen()) this.due = true;
      else this.write();
    }, RECOVERY_DELAY_MS);
  }

  /** No copy is due any more. */
  cancel(): void {
    if (this.timer !== undefined) this.deps.clock.clearInterval(this.timer);
    this.timer = undefined;
    this.due = false;
  }

  private write(): void {
    if (!this.deps.hasEdits()) return;
    const { nodes, edges, path } = this.deps.content();
    this.kept = true;
    // The text is built in the queue, so a removal asked for meanwhile still comes after this write.
    this.command(async () => {
      let text: string;
      try {
        text = await this.deps.documentText.write(nodes, edges);
      } catch (error) {
        this.deps.log('Recovery copy failed:', error);
        return;
      }
      try {
        await this.deps.session.writeRecovery(text, path, this.deps.fingerprint());
      } catch (error) {
        if (isMissingCommand(error)) return;
        // Not protected until a copy is written again: a lasting status says so.
        this.deps.log('Recovery copy failed:', error);
        this.deps.problem(reasonOf(error).replace(/^Failed to write the recovery copy: /, ''));
        return;
      }
      this.deps.problem(null);
    });
  }

  /** Removes the copy when one may exist; `always` asks the host even when this page wrote none. */
  drop(always = false): void {
    if (!this.kept && !always) return;
    this.kept = false;
    this.command(() => this.deps.session.discardRecovery());
  }

  /** The document was given up (New, an import, Don't Save): no copy is due, and any copy goes. */
  giveUp(): void {
    this.cancel();
    this.drop(true);
  }

  /**
   * The copy a previous window left, if any (with the copies the host set aside). A copy offered is this
   * window's from now on: it goes when this document is saved or given up.
   */
  async take(): Promise<RecoveryCopy | null> {
    const copy = await this.deps.session.takeRecovery().catch((error: unknown) => {
      if (!isMissingCommand(error)) this.deps.log('Recovery copy failed:', error);
      return null;
    });
    // A copy with no time is no copy: the answer only told of copies set aside.
    if (copy && Number.isFinite(copy.time)) this.kept = true;
    return copy;
  }

  /** Resolves once the recovery commands asked for so far are done (before the window closes). */
  settled(): Promise<void> {
    return this.chain;
  }

  private command(run: () => Promise<void>): void {
    this.chain = this.chain.then(run).catch((error: unknown) => {
      if (!isMissingCommand(error)) this.deps.log('Recovery copy failed:', error);
    });
  }
}
