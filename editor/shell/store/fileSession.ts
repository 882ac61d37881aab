// The file session: where the document lives, what the last file operation said, when the last write
// succeeded, and the file as this document last read or wrote it. The part's fields are published in the
// editor's snapshot; `FileSession` owns them and everything that reads or writes the file: Save, Save As,
// Open and the periodic save (through `DocumentLifecycle`, with the file's fingerprint as `expected`), and
// the file changed on disk by another program (noticed when the window gets focus; Reload).
import type { DocumentTextService } from '../../model/documentTextService';
import {
  DocumentLifecycle,
  fileName,
  sameFingerprint,
  type ChangedFileChoice,
  type Clock,
  type DocumentHost,
  type DocumentLists,
  type Fingerprint,
} from '../../model/lifecycle';
import type { EdgeList, FlowEdge, FlowNode, Language, NodeList } from '../../model/records';
import { isMissingCommand } from '../hostCommands';
import { diskTexts, openFailText, uiText, type DiskTexts } from '../strings';
import type { Revision } from './revisions';
import { askQuestion, type UnsavedWork } from './unsavedWork';

export interface FileSessionSnapshot {
  readonly currentPath: string | null;
  readonly statusMessage: string | null;
  /** HH:MM:SS of the last successful write; cleared by Open. */
  readonly lastSaveTime: string | null;
  /** The file at `currentPath` as this document last read or wrote it (null: unknown, or no file). */
  readonly fingerprint: Fingerprint | null;
  /** The file changed on disk and the edits were not written over it: a lasting status says so. */
  readonly diskChanged: boolean;
  /** Why the recovery copy could not be written, until a write succeeds: a lasting status says so. */
  readonly recoveryProblem: string | null;
}

export const FILE_SESSION_KEYS = [
  'currentPath',
  'statusMessage',
  'lastSaveTime',
  'fingerprint',
  'diskChanged',
  'recoveryProblem',
] as const satisfies readonly (keyof FileSessionSnapshot)[];

export function initialFileSession(): FileSessionSnapshot {
  return {
    currentPath: null,
    statusMessage: null,
    lastSaveTime: null,
    fingerprint: null,
    diskChanged: false,
    recoveryProblem: null,
  };
}

export interface FinishedWrite {
  path: string;
  /** HH:MM:SS of the write. */
  time: string;
  /** What to tell the user; null for the periodic save. */
  status: string | null;
  /** The written file's fingerprint, when the host gave one. */
  fingerprint?: Fingerprint | null;
}

/**
 * The session after a successful write, or null when the write no longer concerns it: the periodic
 * save never moves the document, and a Save As may have moved it while the write ran.
 */
export function afterWrite(session: FileSessionSnapshot, write: FinishedWrite): Partial<FileSessionSnapshot> | null {
  // The file now holds what this document wrote: any change by others was seen and overwritten.
  const disk = { fingerprint: write.fingerprint ?? null, diskChanged: false };
  if (write.status === null) {
    return write.path === session.currentPath ? { lastSaveTime: write.time, ...disk } : null;
  }
  return { currentPath: write.path, lastSaveTime: write.time, statusMessage: write.status, ...disk };
}

/**
 * The session of a document that replaced the previous one: opened, restored, or new (`path` null).
 * `fingerprint` is the file as read (a restored copy keeps the one of the file it was made from).
 */
export function replacedSession(
  path: string | null,
  fingerprint: Fingerprint | null = null,
): Partial<FileSessionSnapshot> {
  return { currentPath: path, lastSaveTime: null, fingerprint, diskChanged: false };
}

export interface FileSessionDeps {
  host: DocumentHost;
  clock: Clock;
  alert(text: string): void;
  log(prefix: string, error: unknown): void;
  documentText: DocumentTextService;
  language(): Language;
  /** The part as published now. */
  part(): FileSessionSnapshot;
  /** Changes the part (published with the rest of the state). */
  update(patch: Partial<FileSessionSnapshot>): void;
  /** The lists now and the revision they are. */
  lists(): { nodes: NodeList; edges: EdgeList; revision: Revision };
  /** Records that the file holds `revision`; false when it belongs to a document since replaced. */
  wrote(revision: Revision): boolean;
  /** Counts replaced documents. */
  generation(): number;
  hasEdits(): boolean;
  unsaved(): boolean;
  /** An explicit save finished and left no edits: the recovery copy goes. */
  savedClean(): void;
  /** An Open succeeded: the document read replaces this one (a list the file did not hold stays). */
  opened(
    path: string,
    nodes: FlowNode[] | undefined,
    edges: FlowEdge[] | undefined,
    fingerprint: Fingerprint | null,
  ): void;
  /** A file of another format, taken as a new untitled document; false when the text is ours to read. */
  importFile(path: string, text: string): Promise<boolean>;
  /** The one open question about the edits. */
  questions: Pick<UnsavedWork, 'hold' | 'isAsking'>;
  session: Parameters<typeof askQuestion>[0];
}

export class FileSession {
  private readonly lifecycle: DocumentLifecycle;
  /** The revision of each list set handed to a write, so its end can record what the file holds. */
  private readonly writtenRevisions = new WeakMap<object, Revision>();
  /** Checks at most once at a time whether the file changed on disk while the window was away. */
  private checkingDisk = false;

  constructor(private readonly deps: FileSessionDeps) {
    this.lifecycle = new DocumentLifecycle(
      {
        lists: () => {
          const { nodes, edges, revision } = deps.lists();
          const lists: DocumentLists = { nodes, edges, generation: revision.generation };
          this.writtenRevisions.set(lists, revision);
          return lists;
        },
        currentPath: () => deps.part().currentPath,
        unsaved: () => deps.unsaved(),
        saved: (path, written, time, status, fingerprint) => this.saved(path, written, time, status, fingerprint),
        importFile: (path, text) => deps.importFile(path, text),
        fingerprint: () => deps.part().fingerprint,
        changedOnDisk: (path) => {
          const part = deps.part();
          if (path === part.currentPath && !part.diskChanged) deps.update({ diskChanged: true });
        },
        opened: (path, nodes, edges, fingerprint) => deps.opened(path, nodes, edges, fingerprint),
      },
      {
        host: deps.host,
        clock: deps.clock,
        alert: deps.alert,
        log: deps.log,
        documentText: deps.documentText,
        showStatus: (text) => deps.update({ statusMessage: text }),
        texts: {
          saveSuccess: () => uiText(deps.language(), 'saveSuccess'),
          saveFail: () => uiText(deps.language(), 'saveFail'),
          openFail: (problem) => openFailText(deps.language(), problem),
          autosaveFail: () => uiText(deps.language(), 'autosaveFail'),
          savedAgain: (name, time) => this.diskText().savedAgain(name, time),
        },
        askChangedFile: (name) => this.askChangedFile(name),
      },
    );
  }

  private diskText(): DiskTexts {
    return diskTexts(this.deps.language());
  }

  private saved(
    path: string,
    written: DocumentLists,
    time: string,
    status: string | null,
    fingerprint: Fingerprint | null,
  ): void {
    const revision = this.writtenRevisions.get(written);
    if (revision === undefined || revision.generation !== this.deps.generation()) {
      // A file was opened while this write ran: the write belongs to the old document, so it must
      // not retitle the new one or mark it saved.
      if (status !== null) this.deps.update({ statusMessage: status });
      return;
    }
    const session = afterWrite(this.deps.part(), { path, time, status, fingerprint });
    if (!session) return;
    // Edits made while the write was under way were not written; they stay.
    this.deps.wrote(revision);
    // The periodic save shows that it wrote, so the user sees what happened to the file.
    const autosaved = status === null ? { statusMessage: this.diskText().autosaved(time.slice(0, 5)) } : {};
    this.deps.update({ ...session, ...autosaved });
    if (status !== null && !this.deps.hasEdits()) this.deps.savedClean();
  }

  /** "“NAME” was changed by another program.": Overwrite, Save As… or Cancel. */
  private async askChangedFile(name: string): Promise<ChangedFileChoice> {
    const t = this.diskText();
    // Without an answer nothing is written over the other program's change.
    const choice = await askQuestion(this.deps.session, this.deps.log, t.changedMessage(name), t.changedDetail, [
      t.overwrite,
      t.saveAs,
      t.cancel,
    ]);
    return choice === 0 ? 'overwrite' : choice === 1 ? 'saveAs' : 'cancel';
  }

  /** Starts the periodic save. */
  start(): void {
    this.lifecycle.start();
  }

  stop(): void {
    this.lifecycle.stop();
  }

  /** The lists or the path changed: the periodic save waits a full period from now. */
  postpone(): void {
    this.lifecycle.postpone();
  }

  save(): Promise<void> {
    return this.lifecycle.saveDocument();
  }

  saveAs(): Promise<void> {
    return this.lifecycle.saveDocumentAs();
  }

  /** Open with the file dialog (the questions about edits are the caller's). */
  open(): Promise<void> {
    return this.lifecycle.openDocument();
  }

  /** Opens a known file as Open does; true when a document was read. */
  async openPath(path: string): Promise<boolean> {
    const generation = this.deps.generation();
    await this.lifecycle.openPath(path);
    return this.deps.generation() !== generation;
  }

  /** One tick of the periodic save. */
  tick(): Promise<void> {
    return this.lifecycle.tick();
  }

  /** Whether Reload has a file to read again. */
  canReload(): boolean {
    return this.deps.part().currentPath !== null;
  }

  /** Reads the document's file again; edits are given up only after the user agrees. */
  async reload(): Promise<boolean> {
    const path = this.deps.part().currentPath;
    if (path === null) return false;
    if (this.deps.hasEdits()) {
      const t = this.diskText();
      const choice = await this.deps.questions.hold(
        () =>
          askQuestion(this.deps.session, this.deps.log, t.reloadMessage(fileName(path)), t.reloadDetail, [
            t.reload,
            t.cancel,
          ]),
        null,
      );
      if (choice !== 0 || this.deps.part().currentPath !== path) return false;
    }
    return this.readAgain(path);
  }

  private async readAgain(path: string): Promise<boolean> {
    if (!(await this.openPath(path))) return false;
    this.deps.update({ statusMessage: this.diskText().reloaded(fileName(path)) });
    return true;
  }

  /**
   * The window got focus: when the document's file changed on disk, a document without edits is read
   * again; one with edits keeps them, and the lasting status offers Reload.
   */
  async windowFocused(): Promise<void> {
    const host = this.deps.host;
    const path = this.deps.part().currentPath;
    const known = this.deps.part().fingerprint;
    if (!host.fileFingerprint || path === null || known === null || this.checkingDisk) return;
    // A write of ours is moving the file; its answer brings the new fingerprint.
    if (this.lifecycle.isWriting()) return;
    this.checkingDisk = true;
    let now: Fingerprint | null;
    try {
      now = await host.fileFingerprint(path);
    } catch (error) {
      if (!isMissingCommand(error)) this.deps.log('File check failed:', error);
      return;
    } finally {
      this.checkingDisk = false;
    }
    // The document moved on meanwhile (saved, opened, reloaded): this look is out of date.
    const part = this.deps.part();
    if (part.currentPath !== path || part.fingerprint !== known || this.lifecycle.isWriting()) return;
    // Deleted: nothing to read; the next save writes the file again.
    if (now === null || sameFingerprint(now, known)) return;
    if (this.deps.hasEdits() || this.deps.questions.isAsking()) {
      if (!part.diskChanged) this.deps.update({ diskChanged: true });
      return;
    }
    await this.readAgain(path);
  }
}
