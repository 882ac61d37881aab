// The file session part of the editor state: where the document lives, whether it differs from the
// file, what the last file operation said and when the last write succeeded. Plain functions over the
// part; the editor store applies what they return in the same change as the document's, so the title
// and the listeners see both at once.
import type { Fingerprint } from '../model/lifecycle';

export interface FileSessionSnapshot {
  readonly currentPath: string | null;
  readonly unsaved: boolean;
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
  'unsaved',
  'statusMessage',
  'lastSaveTime',
  'fingerprint',
  'diskChanged',
  'recoveryProblem',
] as const satisfies readonly (keyof FileSessionSnapshot)[];

export function initialFileSession(): FileSessionSnapshot {
  return {
    currentPath: null,
    unsaved: false,
    statusMessage: null,
    lastSaveTime: null,
    fingerprint: null,
    diskChanged: false,
    recoveryProblem: null,
  };
}

export interface FinishedWrite {
  path: string;
  /** The lists written are still the document's (nothing was edited while the write ran). */
  unchanged: boolean;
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
  // Edits made while the write was under way were not written; they stay unsaved.
  const unsaved = write.unchanged ? false : session.unsaved;
  // The file now holds what this document wrote: any change by others was seen and overwritten.
  const disk = { fingerprint: write.fingerprint ?? null, diskChanged: false };
  if (write.status === null) {
    return write.path === session.currentPath ? { unsaved, lastSaveTime: write.time, ...disk } : null;
  }
  return { currentPath: write.path, unsaved, lastSaveTime: write.time, statusMessage: write.status, ...disk };
}

/**
 * The session of a document that replaced the previous one: opened, restored, or new (`path` null).
 * `fingerprint` is the file as read (a restored copy keeps the one of the file it was made from).
 */
export function replacedSession(
  path: string | null,
  unsaved: boolean,
  fingerprint: Fingerprint | null = null,
): Partial<FileSessionSnapshot> {
  return { currentPath: path, unsaved, lastSaveTime: null, fingerprint, diskChanged: false };
}
