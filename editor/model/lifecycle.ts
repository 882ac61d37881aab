// The life of the open document: Save, Save As, Open, the periodic save and the messages about them.
// Written against small interfaces (host, clock, the editor's state) so it runs with fakes in tests.
import type { DocumentProblem } from './documentText';
import { localDocumentText, type DocumentTextService } from './documentTextService';
import type { EdgeList, FlowEdge, FlowNode, NodeList } from './records';
import { clockTime, fileStamp } from './timeStamps';

export const AUTOSAVE_PERIOD_MS = 60_000;
export const UNTITLED = '未命名';
export const TITLE_SUFFIX = ' - Plotmarch';

/** A file's identity and content as the host last saw it; opaque here, compared with `sameFingerprint`. */
export interface Fingerprint {
  size: number;
  mtimeNs: string;
  device: string;
  inode: string;
  hash: string;
}

/** The host's refusals of a save over a file that is not the one the editor last read or wrote. */
export const CHANGED_ON_DISK = 'Failed to save: the file changed on disk';
export const DELETED_ON_DISK = 'Failed to save: the file was deleted on disk';

/** The host commands the document needs. Errors are the host's texts, passed on unchanged. */
export interface DocumentHost {
  saveFileDialog(defaultName: string): Promise<string | null>;
  openFileDialog(): Promise<string | null>;
  /** With `expected`, writes only over the file it describes; answers the written file's fingerprint. */
  saveFlowchart(path: string, data: string, expected?: Fingerprint | null): Promise<Fingerprint | null | void>;
  /** The text, or the text with the file's fingerprint. */
  loadFlowchart(path: string): Promise<string | { data: string; fingerprint: Fingerprint | null }>;
  /** What is at `path` now (null: nothing); absent in hosts that cannot tell. */
  fileFingerprint?(path: string): Promise<Fingerprint | null>;
  /** Brings forward another window that has the file open; false when none has. */
  presentOpenDocument?(path: string): Promise<boolean>;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function sameFingerprint(a: Fingerprint | null, b: Fingerprint | null): boolean {
  if (a === null || b === null) return a === b;
  return (
    a.size === b.size && a.mtimeNs === b.mtimeNs && a.device === b.device && a.inode === b.inode && a.hash === b.hash
  );
}

/** The answer to "the file changed since it was read": overwrite it, save elsewhere, or leave it. */
export type ChangedFileChoice = 'overwrite' | 'saveAs' | 'cancel';

export interface Clock {
  now(): Date;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

/** The lists as a command found them; `generation` counts the Opens, so a late write can tell. */
export interface DocumentLists {
  nodes: NodeList;
  edges: EdgeList;
  generation: number;
}

/** What the lifecycle reads from and reports to the editor state. */
export interface DocumentState {
  lists(): DocumentLists;
  currentPath(): string | null;
  unsaved(): boolean;
  /**
   * A write of `written` to `path` finished; `status` is the message of an explicit save, null for the
   * periodic one.
   */
  saved(
    path: string,
    written: DocumentLists,
    time: string,
    status: string | null,
    fingerprint: Fingerprint | null,
  ): void;
  /** An Open succeeded: the lists to take (a list the file did not hold stays as it is). */
  opened(
    path: string,
    nodes: FlowNode[] | undefined,
    edges: FlowEdge[] | undefined,
    fingerprint: Fingerprint | null,
  ): void;
  /** The fingerprint of the file at `currentPath` as this document last read or wrote it. */
  fingerprint(): Fingerprint | null;
  /** The periodic save found the file changed (or gone) on disk and wrote nothing. */
  changedOnDisk(path: string): void;
  /**
   * A file of another format (by its name) is taken as a new untitled document; resolves true when it was
   * one, false when the text is ours to read. A rejection is a failed Open that changed nothing.
   */
  importFile?(path: string, text: string): Promise<boolean>;
}

/** Texts in the interface language current when the message is produced. */
export interface LifecycleTexts {
  saveSuccess(): string;
  saveFail(): string;
  openFail(problem: DocumentProblem | null): string;
  autosaveFail(): string;
  /** The status after a save that wrote a file which had been deleted meanwhile. */
  savedAgain(name: string, time: string): string;
}

export interface LifecycleEnv {
  host: DocumentHost;
  clock: Clock;
  texts: LifecycleTexts;
  alert(text: string): void;
  /** Shows a transient status message. */
  showStatus(text: string): void;
  /** One diagnostic console line: the prefix, then the error. */
  log(prefix: string, error: unknown): void;
  /** Reads and builds document text (default: on this thread). */
  documentText?: DocumentTextService;
  /** Asks what to do about a file that changed on disk since it was read (default: cancel). */
  askChangedFile?(name: string): Promise<ChangedFileChoice>;
}

/** The reason an error gives: a host command fails with its text, everything else with an Error. */
export function reasonText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** An alert's prescribed first line, then the reason on the next line when there is one. */
function withReason(first: string, error: unknown): string {
  const reason = reasonText(error);
  return reason === '' ? first : `${first}\n${reason}`;
}

/** flow_YYYYMMDD_HHMMSS.pmarch in local time. */
export function defaultDocumentName(now: Date): string {
  return `flow_${fileStamp(now)}.pmarch`;
}

export { clockTime };

/**
 * The path's last component as the desktop shows it; slash and backslash both separate. The host
 * hands over a path whose bytes are not UTF-8 as "file://" with those bytes and "%" escaped (%XX): each
 * such byte shows as U+FFFD, as the desktop shows the name.
 */
export function fileName(path: string): string {
  const last = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  if (!path.startsWith('file://')) return last;
  return last.replace(/%([0-9A-Fa-f]{2})/g, (_, hex: string) => {
    const byte = parseInt(hex, 16);
    return byte < 0x80 ? String.fromCharCode(byte) : '\uFFFD';
  });
}

export function windowTitle(currentPath: string | null): string {
  return `${currentPath === null ? UNTITLED : fileName(currentPath)}${TITLE_SUFFIX}`;
}

export class DocumentLifecycle {
  private timer: unknown = undefined;
  private running = false;
  /** When the lists or the path last changed (clock time in ms). */
  private changedAt = 0;

  constructor(
    private readonly state: DocumentState,
    private readonly env: LifecycleEnv,
  ) {}

  private get text(): DocumentTextService {
    return this.env.documentText ?? localDocumentText;
  }

  /** Starts the periodic save; call once when the window's editor starts. */
  start(): void {
    this.running = true;
    this.postpone();
  }

  stop(): void {
    this.running = false;
    this.disarm();
  }

  /**
   * The lists or the path changed: the next tick comes a full period from now. Only the time is noted;
   * the timer is not set again for each change (a drag changes the lists on every frame), and when it
   * fires early it waits for the rest of the quiet period.
   */
  postpone(): void {
    if (!this.running) return;
    this.changedAt = this.env.clock.now().getTime();
    if (this.timer === undefined) this.arm(AUTOSAVE_PERIOD_MS);
  }

  private arm(ms: number): void {
    this.timer = this.env.clock.setInterval(() => this.fire(), ms);
  }

  private disarm(): void {
    if (this.timer !== undefined) this.env.clock.clearInterval(this.timer);
    this.timer = undefined;
  }

  private fire(): void {
    this.disarm();
    const left = this.changedAt + AUTOSAVE_PERIOD_MS - this.env.clock.now().getTime();
    if (left > 0) {
      this.arm(left);
      return;
    }
    // Without changes the ticks go on a period apart, so a failed write is tried again.
    this.arm(AUTOSAVE_PERIOD_MS);
    void this.tick();
  }

  /** Writes being carried out now; the file on disk is in motion meanwhile. */
  private writing = 0;

  /** Whether a write of the document is under way. */
  isWriting(): boolean {
    return this.writing > 0;
  }

  private async write(path: string, text: string, expected: Fingerprint | null): Promise<Fingerprint | null> {
    this.writing++;
    try {
      return (await this.env.host.saveFlowchart(path, text, expected)) ?? null;
    } finally {
      this.writing--;
    }
  }

  /**
   * Writes `lists` to `path`, then records the path, the flag and the status message. With `expected`
   * the host writes only over the file that fingerprint describes.
   */
  async writeDocument(path: string, lists: DocumentLists, expected: Fingerprint | null = null): Promise<void> {
    const text = await this.text.write(lists.nodes, lists.edges);
    const fingerprint = await this.write(path, text, expected);
    const time = clockTime(this.env.clock.now());
    this.state.saved(path, lists, time, `${this.env.texts.saveSuccess()} ${fileName(path)} (${time})`, fingerprint);
  }

  async saveDocument(): Promise<void> {
    const lists = this.state.lists();
    const path = this.state.currentPath();
    if (path === null) return this.askAndWrite(lists, 'Save failed:');
    try {
      await this.writeDocument(path, lists, this.state.fingerprint());
    } catch (error) {
      if (errorText(error) === DELETED_ON_DISK) return this.writeAgain(path, lists);
      if (errorText(error) !== CHANGED_ON_DISK) return this.fail('Save failed:', error);
      const choice = this.env.askChangedFile ? await this.env.askChangedFile(fileName(path)) : 'cancel';
      if (choice === 'saveAs') return this.askAndWrite(lists, 'Save As failed:');
      if (choice !== 'overwrite') {
        // Not saved, and the periodic save will not write either: the lasting status says so.
        this.state.changedOnDisk(path);
        return;
      }
      try {
        await this.writeDocument(path, lists);
      } catch (again) {
        this.fail('Save failed:', again);
      }
    }
  }

  /** The file was deleted since it was read: nothing is lost by writing it again, and the status says so. */
  private async writeAgain(path: string, lists: DocumentLists): Promise<void> {
    try {
      const text = await this.text.write(lists.nodes, lists.edges);
      const fingerprint = await this.write(path, text, null);
      const time = clockTime(this.env.clock.now());
      this.state.saved(path, lists, time, this.env.texts.savedAgain(fileName(path), time), fingerprint);
    } catch (error) {
      this.fail('Save failed:', error);
    }
  }

  saveDocumentAs(): Promise<void> {
    return this.askAndWrite(this.state.lists(), 'Save As failed:');
  }

  private async askAndWrite(lists: DocumentLists, prefix: string): Promise<void> {
    try {
      const chosen = await this.env.host.saveFileDialog(defaultDocumentName(this.env.clock.now()));
      if (chosen === null || chosen === undefined) return;
      await this.writeDocument(chosen, lists);
    } catch (error) {
      this.fail(prefix, error);
    }
  }

  private fail(prefix: string, error: unknown): void {
    this.env.log(prefix, error);
    this.env.alert(withReason(this.env.texts.saveFail(), error));
  }

  openDocument(): Promise<void> {
    return this.openFrom(async () => {
      const path = await this.env.host.openFileDialog();
      // One window per file: a file open in another window is shown there instead.
      if (path !== null && path !== undefined && (await this.env.host.presentOpenDocument?.(path))) return null;
      return path;
    });
  }

  /** Opens a known file (one the window was started with) exactly as Open does, without the dialog. */
  openPath(path: string): Promise<void> {
    return this.openFrom(() => Promise.resolve(path));
  }

  private async openFrom(choose: () => Promise<string | null>): Promise<void> {
    try {
      const path = await choose();
      if (path === null || path === undefined) return;
      const answer = await this.env.host.loadFlowchart(path);
      const loaded = typeof answer === 'string' ? { data: answer, fingerprint: null } : answer;
      if (this.state.importFile && (await this.state.importFile(path, loaded.data))) return;
      const doc = await this.text.read(loaded.data);
      this.state.opened(path, doc.nodes, doc.edges, loaded.fingerprint ?? null);
    } catch (error) {
      this.env.log('Open failed:', error);
      const problem =
        error instanceof Error && 'problem' in error ? (error as { problem: DocumentProblem }).problem : null;
      // A refused document names its problem in the interface language; any other failure gives its reason.
      this.env.alert(problem ? this.env.texts.openFail(problem) : withReason(this.env.texts.openFail(null), error));
    }
  }

  /**
   * One tick of the periodic save: writes only a titled document with unsaved changes, and never over a
   * file that changed on disk since this document read or wrote it.
   */
  async tick(): Promise<void> {
    const path = this.state.currentPath();
    if (path === null || !this.state.unsaved()) return;
    const lists = this.state.lists();
    try {
      const text = await this.text.write(lists.nodes, lists.edges);
      const fingerprint = await this.write(path, text, this.state.fingerprint());
      this.state.saved(path, lists, clockTime(this.env.clock.now()), null, fingerprint);
    } catch (error) {
      if (errorText(error) === CHANGED_ON_DISK || errorText(error) === DELETED_ON_DISK) {
        // Someone else's change wins until the user decides; the edits and their copy stay.
        this.state.changedOnDisk(path);
        return;
      }
      this.env.log('Auto-save failed:', error);
      this.env.showStatus(this.env.texts.autosaveFail());
    }
  }
}
