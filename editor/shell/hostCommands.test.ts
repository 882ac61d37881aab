import { afterEach, describe, expect, it } from 'vitest';
import * as host from './hostCommands';

const calls: [string, Record<string, unknown>][] = [];
let answer: () => Promise<unknown> = () => Promise.resolve(null);

function installBridge() {
  (globalThis as { window?: unknown }).window = {
    plotmarchHost: {
      invoke: (name: string, args: Record<string, unknown>) => {
        calls.push([name, args]);
        return answer();
      },
      setTitle: () => {},
    },
  };
}

afterEach(() => {
  calls.length = 0;
  answer = () => Promise.resolve(null);
  delete (globalThis as { window?: unknown }).window;
});

describe('host command wrappers', () => {
  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ['save_flowchart', () => host.saveFlowchart('/a.pmarch', '{}'), 'save_flowchart', { path: '/a.pmarch', data: '{}' }],
    ['load_flowchart', () => host.loadFlowchart('/a.pmarch'), 'load_flowchart', { path: '/a.pmarch' }],
    ['save_file_dialog', () => host.saveFileDialog('flow.pmarch'), 'save_file_dialog', { defaultName: 'flow.pmarch' }],
    ['open_file_dialog', () => host.openFileDialog(), 'open_file_dialog', {}],
    [
      'save_image_dialog',
      () => host.saveImageDialog('p.png', 'PNG Image', ['png']),
      'save_image_dialog',
      { defaultName: 'p.png', filterName: 'PNG Image', extensions: ['png'] },
    ],
    ['save_binary_file', () => host.saveBinaryFile('/p.png', 'iVBO'), 'save_binary_file', { path: '/p.png', base64Data: 'iVBO' }],
    ['save_text_file', () => host.saveTextFile('/p.svg', '<svg/>'), 'save_text_file', { path: '/p.svg', content: '<svg/>' }],
    ['open_url', () => host.openUrl('https://plotmarch.app/'), 'open_url', { url: 'https://plotmarch.app/' }],
  ])('%s sends its arguments by name and passes the error text on unchanged', async (_n, call, name, args) => {
    installBridge();
    answer = () => Promise.resolve(name === 'load_flowchart' ? 'text' : null);
    await call();
    expect(calls).toEqual([[name, args]]);
    answer = () => Promise.reject('Failed to write file: Disk full (os error 28)');
    await expect(call()).rejects.toBe('Failed to write file: Disk full (os error 28)');
  });

  it('gives dialog paths, null on cancel, and the loaded text', async () => {
    installBridge();
    answer = () => Promise.resolve('/chosen.pmarch');
    expect(await host.saveFileDialog('x')).toBe('/chosen.pmarch');
    answer = () => Promise.resolve(null);
    expect(await host.openFileDialog()).toBeNull();
    answer = () => Promise.resolve('{"nodes":[]}');
    expect(await host.loadFlowchart('/a')).toBe('{"nodes":[]}');
  });

  it('fails instead of throwing synchronously when there is no bridge', async () => {
    (globalThis as { window?: unknown }).window = {};
    await expect(host.saveFlowchart('/a', '')).rejects.toThrow(/not available/);
  });
});
