// The questions that keep unsaved work: before the window closes and before New or Open replace the
// document. One question is answered at a time; while one is open, another command that would ask waits
// for nothing and does nothing.
import type { Language } from '../../model/records';
import { fileName, UNTITLED } from '../../model/lifecycle';
import { isMissingCommand, type SessionHost } from '../hostCommands';
import { historyText, saveQuestionText, type SaveQuestionReason } from '../strings';

export interface UnsavedWorkDeps {
  session: Pick<SessionHost, 'questionDialog' | 'closeWindow'>;
  log(prefix: string, error: unknown): void;
  hasEdits(): boolean;
  language(): Language;
  path(): string | null;
  /** Save, as the Save command does (it may ask for a name, and the user may cancel). */
  save(): Promise<void>;
  /** The edits were given up: their recovery copy goes. */
  giveUp(): void;
  /** Resolves once the recovery copy's commands are done, so the window closes after them. */
  recoverySettled(): Promise<void>;
}

/** Asks a question; null when it was closed without a choice or could not be asked (logged unless unknown). */
export async function askQuestion(
  session: Pick<SessionHost, 'questionDialog'>,
  log: (prefix: string, error: unknown) => void,
  message: string,
  detail: string,
  buttons: string[],
): Promise<number | null> {
  try {
    return await session.questionDialog(message, detail, buttons);
  } catch (error) {
    if (!isMissingCommand(error)) log('Question failed:', error);
    return null;
  }
}

export class UnsavedWork {
  private asking = false;

  constructor(private readonly deps: UnsavedWorkDeps) {}

  /** A question about the edits is being answered. */
  isAsking(): boolean {
    return this.asking;
  }

  /** Runs `ask` as the one open question; `busy` when another is open. */
  async hold<T>(ask: () => Promise<T>, busy: T): Promise<T> {
    if (this.asking) return busy;
    this.asking = true;
    try {
      return await ask();
    } finally {
      this.asking = false;
    }
  }

  /**
   * The host asks to close the window. With edits the close is held back at once (synchronously: the
   * host reads the answer when this returns) and the user is asked.
   */
  closeRequested(event: { preventDefault(): void }): void {
    if (!this.deps.hasEdits()) return;
    event.preventDefault();
    if (!this.asking) void this.closeAfterQuestion();
  }

  private async closeAfterQuestion(): Promise<void> {
    const close = await this.hold(async () => {
      const choice = await this.askToSave('close');
      if (choice === 'save') {
        await this.deps.save();
        return !this.deps.hasEdits();
      }
      if (choice === 'discard') this.deps.giveUp();
      return choice === 'discard';
    }, false);
    if (!close) return;
    try {
      await this.deps.recoverySettled();
      await this.deps.session.closeWindow();
    } catch (error) {
      this.deps.log('Close failed:', error);
    }
  }

  /** Whether the document may be replaced (New, Open): no edits, or they were saved or given up. */
  async settle(): Promise<boolean> {
    if (!this.deps.hasEdits()) return true;
    return this.hold(async () => {
      const choice = await this.askToSave('replace');
      if (choice === 'cancel') return false;
      if (choice === 'discard') return true;
      await this.deps.save();
      return !this.deps.hasEdits();
    }, false);
  }

  private async askToSave(reason: SaveQuestionReason): Promise<'save' | 'discard' | 'cancel'> {
    const language = this.deps.language();
    const path = this.deps.path();
    const message = saveQuestionText(language, path === null ? UNTITLED : fileName(path), reason);
    const buttons = [historyText(language, 'save'), historyText(language, 'dontSave'), historyText(language, 'cancel')];
    try {
      const choice = await this.deps.session.questionDialog(message, '', buttons);
      return choice === 0 ? 'save' : choice === 1 ? 'discard' : 'cancel';
    } catch (error) {
      // A host without the question has no guard, as before it; any other failure keeps the work.
      if (isMissingCommand(error)) return 'discard';
      this.deps.log('Question failed:', error);
      return 'cancel';
    }
  }
}
