// Print: the chart alone, as the SVG export draws it, scaled to the page by the print stylesheet, through
// the system's print dialog (which also offers printing to a PDF file).
import { reasonText } from '../model/lifecycle';
import './print.css';

export interface PrintEnv {
  /** The picture as the export draws it, or null when there is none (a failure is already told). */
  picture(): Promise<string | null>;
  /** Shows the system print dialog for the page and prints what the user chooses. */
  print(): Promise<unknown>;
  showStatus(text: string): void;
  /** The interface text `printFail` in the current language. */
  failText(): string;
  log(prefix: string, error: unknown): void;
}

/** Puts the picture on a sheet that only the printed page shows, prints, and takes the sheet away. */
export async function printChart(env: PrintEnv, doc: Document = document): Promise<void> {
  let sheet: HTMLElement | null = null;
  let address: string | null = null;
  try {
    const svg = await env.picture();
    if (svg === null) return;
    sheet = doc.createElement('div');
    sheet.className = 'pm-print-sheet';
    const image = doc.createElement('img');
    image.alt = '';
    address = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    image.src = address;
    sheet.append(image);
    doc.body.append(sheet);
    await image.decode();
    await env.print();
  } catch (error) {
    env.log('Print failed:', error);
    const reason = reasonText(error);
    env.showStatus(reason ? `${env.failText()}: ${reason}` : env.failText());
  } finally {
    sheet?.remove();
    if (address) URL.revokeObjectURL(address);
  }
}
