// The file session part of the editor state: where the document lives, whether it differs from the
// file, what the last file operation said and when the last write succeeded. Plain functions over the
// part; the editor store applies what they return in the same change as the document's, so the title
// and the listeners see both at once.

export interface FileSessionSnapshot {
  readonly currentPath: string | null;
  readonly unsaved: boolean;
  readonly statusMessage: string | null;
  /** HH:MM:SS of the last successful write; cleared by Open. */
  readonly lastSaveTime: string | null;
}

export const FILE_SESSION_KEYS = [
  'currentPath',
  'unsaved',
  'statusMessage',
  'lastSaveTime',
] as const satisfies readonly (keyof FileSessionSnapshot)[];

export function initialFileSession(): FileSessionSnapshot {
  return { currentPath: null, unsaved: false, statusMessage: null, lastSaveTime: null };
}

export interface FinishedWrite {
  path: string;
  /** The lists written are still the document's (nothing was edited while the write ran). */
  unchanged: boolean;
  /** HH:MM:SS of the write. */
  time: string;
  /** What to tell the user; null for the periodic save, which tells nothing when it succeeds. */
  status: string | null;
}

/**
 * The session after a successful write, or null when the write no longer concerns it: the periodic
 * save never moves the document, and a Save As may have moved it while the write ran.
 */
export function afterWrite(session: FileSessionSnapshot, write: FinishedWrite): Partial<FileSessionSnapshot> | null {
  // Edits made while the write was under way were not written; they stay unsaved.
  const unsaved = write.unchanged ? false : session.unsaved;
  if (write.status === null) {
    return write.path === session.currentPath ? { unsaved, lastSaveTime: write.time } : null;
  }
  return { currentPath: write.path, unsaved, lastSaveTime: write.time, statusMessage: write.status };
}

/** The session of a document that replaced the previous one: opened, restored, or new (`path` null). */
export function replacedSession(path: string | null, unsaved: boolean): Partial<FileSessionSnapshot> {
  return { currentPath: path, unsaved, lastSaveTime: null };
}
