// Fakes for driving the editor store in tests: a clock whose time only moves when told, and a host
// that answers from a script and records what it was asked.
import {
  CHANGED_ON_DISK,
  DELETED_ON_DISK,
  sameFingerprint,
  type Clock,
  type DocumentHost,
  type Fingerprint,
} from '../model/lifecycle';
import type { RecoveryCopy, SessionHost, StartupState } from './hostCommands';
import type { SettingsBackend } from './settings';

export class FakeClock implements Clock {
  private time: number;
  private timers = new Map<number, { fn: () => void; ms: number; next: number }>();
  private nextId = 1;

  constructor(start: Date) {
    this.time = start.getTime();
  }

  now(): Date {
    return new Date(this.time);
  }

  setInterval(fn: () => void, ms: number): unknown {
    const id = this.nextId++;
    this.timers.set(id, { fn, ms, next: this.time + ms });
    return id;
  }

  clearInterval(handle: unknown): void {
    this.timers.delete(handle as number);
  }

  /** Moves time forward, firing due intervals in order. */
  advance(ms: number): void {
    const end = this.time + ms;
    for (;;) {
      let due: { id: number; next: number } | null = null;
      for (const [id, t] of this.timers) if (t.next <= end && (!due || t.next < due.next)) due = { id, next: t.next };
      if (!due) break;
      const timer = this.timers.get(due.id)!;
      this.time = timer.next;
      timer.next += timer.ms;
      timer.fn();
    }
    this.time = end;
  }

  get activeTimers(): number {
    return this.timers.size;
  }
}

type Answer<T> = T | Error;

export class FakeHost implements DocumentHost {
  calls: { name: string; args: unknown[] }[] = [];
  saveDialogAnswers: Answer<string | null>[] = [];
  openDialogAnswers: Answer<string | null>[] = [];
  files = new Map<string, string>();
  /** Errors thrown by the next writes, in order (the error text, as the host gives it). */
  writeFailures: string[] = [];
  /** Holds every write until `releaseWrites()` when set. */
  holdWrites = false;
  private held: ((() => void) | undefined)[] = [];

  private answer<T>(queue: Answer<T>[]): Promise<T> {
    const next = queue.shift();
    if (next === undefined) return Promise.reject('no scripted answer');
    return next instanceof Error ? Promise.reject(next.message) : Promise.resolve(next);
  }

  saveFileDialog(defaultName: string): Promise<string | null> {
    this.calls.push({ name: 'save_file_dialog', args: [defaultName] });
    return this.answer(this.saveDialogAnswers);
  }

  openFileDialog(): Promise<string | null> {
    this.calls.push({ name: 'open_file_dialog', args: [] });
    return this.answer(this.openDialogAnswers);
  }

  /** How often each file was written; part of its fingerprint, as a file's modification time is. */
  private stamps = new Map<string, number>();

  /** The fingerprint of the file as it is now, null when there is none. */
  fingerprint(path: string): Fingerprint | null {
    const data = this.files.get(path);
    if (data === undefined) return null;
    return { size: data.length, mtimeNs: String(this.stamps.get(path) ?? 0), device: '1', inode: '1', hash: data };
  }

  /** Another program writes the file (or removes it, with null). */
  changeOnDisk(path: string, data: string | null): void {
    if (data === null) this.files.delete(path);
    else this.files.set(path, data);
    this.stamps.set(path, (this.stamps.get(path) ?? 0) + 1);
  }

  async saveFlowchart(path: string, data: string, expected?: Fingerprint | null): Promise<Fingerprint | null> {
    this.calls.push({ name: 'save_flowchart', args: expected ? [path, data, expected] : [path, data] });
    if (this.holdWrites) await new Promise<void>((resolve) => this.held.push(resolve));
    const failure = this.writeFailures.shift();
    if (failure !== undefined) throw failure;
    if (expected) {
      const now = this.fingerprint(path);
      if (now === null) throw DELETED_ON_DISK;
      if (!sameFingerprint(now, expected)) throw CHANGED_ON_DISK;
    }
    this.changeOnDisk(path, data);
    return this.fingerprint(path);
  }

  /** Files open in other windows. */
  openElsewhere = new Set<string>();

  async presentOpenDocument(path: string): Promise<boolean> {
    this.calls.push({ name: 'present_open_document', args: [path] });
    return this.openElsewhere.has(path);
  }

  async fileFingerprint(path: string): Promise<Fingerprint | null> {
    this.calls.push({ name: 'file_fingerprint', args: [path] });
    return this.fingerprint(path);
  }

  releaseWrites(): void {
    this.holdWrites = false;
    for (const release of this.held.splice(0)) release?.();
  }

  /** Lets the held write with this number (in the order they were started) finish. */
  releaseWrite(index: number): void {
    const release = this.held[index];
    this.held[index] = undefined;
    release?.();
  }

  async loadFlowchart(path: string): Promise<{ data: string; fingerprint: Fingerprint | null }> {
    this.calls.push({ name: 'load_flowchart', args: [path] });
    const text = this.files.get(path);
    if (text === undefined) throw `Failed to load: No such file or directory (os error 2)`;
    return { data: text, fingerprint: this.fingerprint(path) };
  }

  names(): string[] {
    return this.calls.map((c) => c.name);
  }
}

/** Settings kept in memory; reads answer on a later turn, like IndexedDB. */
export class MemorySettings implements SettingsBackend {
  entries = new Map<string, unknown>();
  log: string[] = [];

  read(key: string, fallback: unknown): Promise<unknown> {
    this.log.push(`read ${key}`);
    return new Promise((resolve) =>
      setTimeout(() => {
        this.log.push(`answer ${key}`);
        const value = this.entries.get(key);
        resolve(value === undefined || value === null ? fallback : value);
      }, 0),
    );
  }

  write(key: string, value: unknown): void {
    this.log.push(`write ${key}=${String(value)}`);
    this.entries.set(key, value);
  }
}

/** Lets pending promise callbacks and zero-delay timers run. */
export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** The session commands, answering questions from a script and keeping the recovery copy in memory. */
export class FakeSession implements SessionHost {
  calls: { name: string; args: unknown[] }[] = [];
  /** The answers to the next questions, in order (an Error rejects with its text). */
  answers: Answer<number | null>[] = [];
  /** The copy `take_recovery` hands out, and what `write_recovery` last wrote. */
  recovery: RecoveryCopy | null = null;
  startup: StartupState = { file: null, crashed: false };
  closed = false;

  questionDialog(message: string, detail: string, buttons: string[]): Promise<number | null> {
    this.calls.push({ name: 'question_dialog', args: [message, detail, buttons] });
    const next = this.answers.shift();
    if (next === undefined) return Promise.reject('no scripted answer');
    return next instanceof Error ? Promise.reject(next.message) : Promise.resolve(next);
  }

  async closeWindow(): Promise<void> {
    this.calls.push({ name: 'close_window', args: [] });
    this.closed = true;
  }

  /** Errors thrown by the next copy writes, in order (the error text, as the host gives it). */
  recoveryFailures: string[] = [];

  async writeRecovery(data: string, path: string | null, fingerprint?: Fingerprint | null): Promise<void> {
    this.calls.push({ name: 'write_recovery', args: [data, path] });
    const failure = this.recoveryFailures.shift();
    if (failure !== undefined) throw failure;
    this.recovery = { data, path, time: 0, fingerprint: fingerprint ?? null };
  }

  async discardRecovery(): Promise<void> {
    this.calls.push({ name: 'discard_recovery', args: [] });
    this.recovery = null;
  }

  async takeRecovery(): Promise<RecoveryCopy | null> {
    this.calls.push({ name: 'take_recovery', args: [] });
    return this.recovery;
  }

  async startupState(): Promise<StartupState> {
    this.calls.push({ name: 'startup_state', args: [] });
    const state = this.startup;
    this.startup = { file: null, crashed: state.crashed };
    return state;
  }

  names(): string[] {
    return this.calls.map((c) => c.name);
  }
}
