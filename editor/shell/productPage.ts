// The About links open the product's web page in the user's browser; when no browser starts, the status
// line says so and why.
import { reasonText } from '../model/lifecycle';

/** The host's own first words of an `open_url` failure, which the status line words itself. */
const HOST_PREFIX = 'Failed to open URL:';

export interface LinkOpening {
  open(url: string): Promise<unknown>;
  showStatus(text: string): void;
  /** The interface text `linkFail` in the current language. */
  failText(): string;
}

/** The status line after a failed open: our first words, then the reason the host gave. */
export function linkFailStatus(first: string, error: unknown): string {
  let reason = reasonText(error).trim();
  if (reason.startsWith(HOST_PREFIX)) reason = reason.slice(HOST_PREFIX.length).trim();
  return reason === '' ? first : `${first}: ${reason}`;
}

export async function openLink(url: string, env: LinkOpening): Promise<void> {
  try {
    await env.open(url);
  } catch (error) {
    env.showStatus(linkFailStatus(env.failText(), error));
  }
}
