// The life of the open document: Save, Save As, Open, the periodic save and the messages about them.
// Written against small interfaces (host, clock, the editor's state) so it runs with fakes in tests.
import type { DocumentProblem } from './documentText';
import { localDocumentText, type DocumentTextService } from './documentTextService';
import type { EdgeList, FlowEdge, FlowNode, NodeList } from './records';
import { clockTime, fileStamp } from './timeStamps';

export const AUTOSAVE_PERIOD_MS = 60_000;
export const UNTITLED = '未命名';
export const TITLE_SUFFIX = ' - Plotmarch';

/** The four host commands the document needs. Errors are the host's texts, passed on unchanged. */
export interface DocumentHost {
  saveFileDialog(defaultName: string): Promise<string | null>;
  openFileDialog(): Promise<string | null>;
  saveFlowchart(path: string, data: string): Promise<void>;
  loadFlowchart(path: string): Promise<string>;
}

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
  saved(path: string, written: DocumentLists, time: string, status: string | null): void;
  /** An Open succeeded: the lists to take (a list the file did not hold stays as it is). */
  opened(path: string, nodes: FlowNode[] | undefined, edges: FlowEdge[] | undefined): void;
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

/** The path's last component; slash and backslash both separate. */
export function fileName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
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

  /** Writes `lists` to `path`, then records the path, the flag and the status message. */
  async writeDocument(path: string, lists: DocumentLists): Promise<void> {
    const text = await this.text.write(lists.nodes, lists.edges);
    await this.env.host.saveFlowchart(path, text);
    const time = clockTime(this.env.clock.now());
    this.state.saved(path, lists, time, `${this.env.texts.saveSuccess()} ${fileName(path)} (${time})`);
  }

  async saveDocument(): Promise<void> {
    const lists = this.state.lists();
    const path = this.state.currentPath();
    if (path === null) return this.askAndWrite(lists, 'Save failed:');
    try {
      await this.writeDocument(path, lists);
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
    return this.openFrom(() => this.env.host.openFileDialog());
  }

  /** Opens a known file (one the window was started with) exactly as Open does, without the dialog. */
  openPath(path: string): Promise<void> {
    return this.openFrom(() => Promise.resolve(path));
  }

  private async openFrom(choose: () => Promise<string | null>): Promise<void> {
    try {
      const path = await choose();
      if (path === null || path === undefined) return;
      const text = await this.env.host.loadFlowchart(path);
      if (this.state.importFile && (await this.state.importFile(path, text))) return;
      const doc = await this.text.read(text);
      this.state.opened(path, doc.nodes, doc.edges);
    } catch (error) {
      this.env.log('Open failed:', error);
      const problem =
        error instanceof Error && 'problem' in error ? (error as { problem: DocumentProblem }).problem : null;
      // A refused document names its problem in the interface language; any other failure gives its reason.
      this.env.alert(problem ? this.env.texts.openFail(problem) : withReason(this.env.texts.openFail(null), error));
    }
  }

  /** One tick of the periodic save: writes only a titled document with unsaved changes, silently. */
  async tick(): Promise<void> {
    const path = this.state.currentPath();
    if (path === null || !this.state.unsaved()) return;
    const lists = this.state.lists();
    try {
      const text = await this.text.write(lists.nodes, lists.edges);
      await this.env.host.saveFlowchart(path, text);
      this.state.saved(path, lists, clockTime(this.env.clock.now()), null);
    } catch (error) {
      this.env.log('Auto-save failed:', error);
      this.env.showStatus(this.env.texts.autosaveFail());
    }
  }
}
