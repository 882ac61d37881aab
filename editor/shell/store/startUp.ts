// Start-up: the first drawing (the sample, or nothing when the window was started for a file), then once the
// settings are read the host's start-up state: a recovery copy to offer, the file the window was started for,
// and whether the page comes back from a crash.
import type { ReadDocument, DocumentProblem } from '../../model/documentText';
import type { DocumentTextService } from '../../model/documentTextService';
import { fileName, type Clock, type Fingerprint } from '../../model/lifecycle';
import type { FlowEdge, FlowNode, Language } from '../../model/records';
import { dayAndTime } from '../../model/timeStamps';
import { isMissingCommand, type RecoveryCopy, type SessionHost, type StartupState } from '../hostCommands';
import { diskTexts, historyText, openFailText, restoreQuestionText } from '../strings';
import { initialDocument, type DocumentFields } from './documentPart';
import { askQuestion } from './unsavedWork';

/** The document the window draws first: the sample, or nothing when a file is to come (`blank`). */
export function firstDocument(blank = false): DocumentFields {
  const document = initialDocument();
  return blank ? { ...document, nodes: [], edges: [] } : document;
}

/** A file no disk holds: a save expecting it is always refused, so it asks first. */
export const UNKNOWN_FILE: Fingerprint = { size: 0, mtimeNs: '0000000000', device: '0', inode: '0', hash: 'unknown' };

/**
 * Resolves once the page has drawn (two frames), or after half a second when frames do not come (a
 * hidden window): an alert blocks the page, and it should not hide the editor behind it.
 */
function afterPaint(): Promise<void> {
  if (typeof requestAnimationFrame !== 'function') return Promise.resolve();
  return new Promise((resolve) => {
    setTimeout(resolve, 500);
    requestAnimationFrame(() => requestAnimationFrame(() => resolve()));
  });
}

function problemOf(error: unknown): DocumentProblem | null {
  return error instanceof Error && 'problem' in error ? (error as { problem: DocumentProblem }).problem : null;
}

export interface StartUpDeps {
  session: Pick<SessionHost, 'startupState' | 'questionDialog'>;
  recovery: { take(): Promise<RecoveryCopy | null>; drop(): void };
  documentText: Pick<DocumentTextService, 'read'>;
  clock: Clock;
  alert(text: string): void;
  log(prefix: string, error: unknown): void;
  language(): Language;
  showStatus(text: string): void;
  /** Opens a file as Open does; true when it was read. */
  openPath(path: string): Promise<boolean>;
  /** Shows a restored copy's document with its path, holding edits (nothing of it is known to be written). */
  restored(nodes: FlowNode[], edges: FlowEdge[], path: string | null, fingerprint: Fingerprint | null): void;
  /** Fits the view to the document shown. */
  fitView(): void;
}

/**
 * Once at start, after the settings (for the language): offers the recovery copy, opens the file the
 * window was started for (unless a copy was restored), then tells about a crash. `given` is the state a
 * caller asked for already (the host hands it out once).
 */
export async function startUp(deps: StartUpDeps, given?: StartupState): Promise<void> {
  const state: StartupState =
    given ??
    (await deps.session.startupState().catch((error: unknown) => {
      if (!isMissingCommand(error)) deps.log('Start-up state failed:', error);
      return { file: null, crashed: false };
    }));
  const language = deps.language();
  const copy = await deps.recovery.take();
  let restored = false;
  if (copy?.setAside?.length) deps.showStatus(diskTexts(language).setAside(copy.setAside.join(', ')));
  // A copy with no time is no copy: the answer only told of copies set aside.
  if (copy && Number.isFinite(copy.time)) {
    const buttons = [historyText(language, 'restore'), historyText(language, 'discard')];
    const name = copy.path === null ? null : fileName(copy.path);
    const when = dayAndTime(new Date(copy.time), deps.clock.now());
    const message = restoreQuestionText(language, name, when);
    const choice = await askQuestion(deps.session, deps.log, message, '', buttons);
    if (choice === 0) restored = await restore(deps, copy);
    else if (choice === 1) deps.recovery.drop();
  }
  if (!restored && state.file !== null && (await deps.openPath(state.file))) deps.fitView();
  // Told once the window shows its document again, so the notice never stands over an empty page.
  if (state.crashed) {
    await afterPaint();
    deps.alert(historyText(language, 'crashed'));
  }
}

/** Shows the copy's document; false when the reader refuses it. */
async function restore(deps: StartUpDeps, copy: RecoveryCopy): Promise<boolean> {
  let doc: ReadDocument;
  try {
    doc = await deps.documentText.read(copy.data);
  } catch (error) {
    deps.log('Restore failed:', error);
    deps.alert(openFailText(deps.language(), problemOf(error)));
    return false;
  }
  // The copy's document never becomes the file's silently: its first save is checked against the file
  // as it was when the copy was made. A copy that did not record that is checked against nothing that
  // can match, so its first save asks.
  const fingerprint = copy.path === null ? null : (copy.fingerprint ?? UNKNOWN_FILE);
  deps.restored(doc.nodes ?? [], doc.edges ?? [], copy.path, fingerprint);
  deps.fitView();
  return true;
}
