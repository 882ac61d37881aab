import { describe, expect, it } from 'vitest';
import { linkFailStatus, openLink } from './productPage';

describe('opening the product page', () => {
  it.each([
    [
      'the host reason without its own first words',
      'Failed to open URL: No browser is installed',
      'No browser is installed',
    ],
    ['a refused address', 'Failed to open URL: not a web address', 'not a web address'],
    ['an error of the page', new Error('The host bridge is not available'), 'The host bridge is not available'],
  ])('a failure shows %s in the status line', async (_name, error, reason) => {
    const shown: string[] = [];
    await openLink('https://example.org/', {
      open: () => Promise.reject(error),
      showStatus: (text) => shown.push(text),
      failText: () => 'Could not open the web page',
    });
    expect(shown).toEqual([`Could not open the web page: ${reason}`]);
  });

  it('says nothing when the browser starts, and only the first words when no reason is given', async () => {
    const shown: string[] = [];
    const opened: string[] = [];
    await openLink('https://example.org/', {
      open: (url) => Promise.resolve(void opened.push(url)),
      showStatus: (text) => shown.push(text),
      failText: () => '无法打开网页',
    });
    expect(opened).toEqual(['https://example.org/']);
    expect(shown).toEqual([]);
    expect(linkFailStatus('无法打开网页', 'Failed to open URL: ')).toBe('无法打开网页');
  });
});
