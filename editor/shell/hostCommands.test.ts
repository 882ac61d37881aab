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
    [
      'save_flowchart',
      () => host.saveFlowchart('/a.pmarch', '{}'),
      'save_flowchart',
      { path: '/a.pmarch', data: '{}' },
    ],
    ['load_flowchart', () => host.loadFlowchart('/a.pmarch'), 'load_flowchart', { path: '/a.pmarch' }],
    ['save_file_dialog', () => host.saveFileDialog('flow.pmarch'), 'save_file_dialog', { defaultName: 'flow.pmarch' }],
    [
      'open_file_dialog',
      () => host.openFileDialog(),
      'open_file_dialog',
      {
        filters: [
          { name: 'Plotmarch (*.pmarch)', extensions: ['pmarch'] },
          { name: 'Mermaid (*.mmd, *.mermaid)', extensions: ['mmd', 'mermaid'] },
        ],
      },
    ],
    [
      'save_image_dialog',
      () => host.saveImageDialog('p.png', 'PNG Image', ['png']),
      'save_image_dialog',
      { defaultName: 'p.png', filterName: 'PNG Image', extensions: ['png'] },
    ],
    [
      'save_binary_file',
      () => host.saveBinaryFile('/p.png', 'iVBO'),
      'save_binary_file',
      { path: '/p.png', base64Data: 'iVBO' },
    ],
    [
      'save_text_file',
      () => host.saveTextFile('/p.svg', '<svg/>'),
      'save_text_file',
      { path: '/p.svg', content: '<svg/>' },
    ],
    ['open_url', () => host.openUrl('https://plotmarch.app/'), 'open_url', { url: 'https://plotmarch.app/' }],
    [
      'question_dialog',
      () => host.questionDialog('Save?', '', ['Save', 'Cancel']),
      'question_dialog',
      { message: 'Save?', detail: '', buttons: ['Save', 'Cancel'] },
    ],
    ['close_window', () => host.closeWindow(), 'close_window', {}],
    ['write_recovery', () => host.writeRecovery('{}', null), 'write_recovery', { data: '{}', path: null }],
    ['discard_recovery', () => host.discardRecovery(), 'discard_recovery', {}],
    ['take_recovery', () => host.takeRecovery(), 'take_recovery', {}],
    ['startup_state', () => host.startupState(), 'startup_state', {}],
    ['file_fingerprint', () => host.fileFingerprint('/a.pmarch'), 'file_fingerprint', { path: '/a.pmarch' }],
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
  });

  const fp = { size: 2, mtimeNs: '1700000000000000001', device: '2049', inode: '18446744073709551615', hash: 'h' };
  it.each<[string, unknown, unknown]>([
    ['text with its fingerprint', { data: '{}', fingerprint: fp }, { data: '{}', fingerprint: fp }],
    ['plain text (an older host)', '{}', { data: '{}', fingerprint: null }],
    [
      'a fingerprint of another shape',
      { data: '{}', fingerprint: { ...fp, inode: 5 } },
      { data: '{}', fingerprint: null },
    ],
  ])('load_flowchart: %s', async (_n, given, expected) => {
    installBridge();
    answer = () => Promise.resolve(given);
    expect(await host.loadFlowchart('/a')).toEqual(expected);
  });

  it('load_flowchart without text fails', async () => {
    installBridge();
    answer = () => Promise.resolve({ fingerprint: fp });
    await expect(host.loadFlowchart('/a')).rejects.toThrow(/without text/);
  });

  it('save_flowchart sends `expected` only when there is one and gives back the written fingerprint', async () => {
    installBridge();
    answer = () => Promise.resolve({ fingerprint: fp });
    expect(await host.saveFlowchart('/a', 'x', fp)).toEqual(fp);
    answer = () => Promise.resolve(null);
    expect(await host.saveFlowchart('/a', 'y', null)).toBeNull();
    expect(calls).toEqual([
      ['save_flowchart', { path: '/a', data: 'x', expected: fp }],
      ['save_flowchart', { path: '/a', data: 'y' }],
    ]);
  });

  it('fails instead of throwing synchronously when there is no bridge', async () => {
    (globalThis as { window?: unknown }).window = {};
    await expect(host.saveFlowchart('/a', '')).rejects.toThrow(/not available/);
  });

  it.each<[string, unknown, unknown]>([
    ['a button index', 1, 1],
    ['no choice', null, null],
    ['an index past the buttons', 2, null],
    ['not an index', '0', null],
  ])('question_dialog: %s', async (_n, given, expected) => {
    installBridge();
    answer = () => Promise.resolve(given);
    expect(await host.questionDialog('m', '', ['a', 'b'])).toBe(expected);
  });

  it.each<[string, unknown, unknown]>([
    ['a copy', { data: '{}', path: '/a.pmarch', time: 5 }, { data: '{}', path: '/a.pmarch', time: 5 }],
    ['an untitled copy', { data: '{}', path: null, time: 5 }, { data: '{}', path: null, time: 5 }],
    ['none', null, null],
    ['no text', { path: null, time: 5 }, null],
    ['no time', { data: '{}', path: null }, null],
  ])('take_recovery: %s', async (_n, given, expected) => {
    installBridge();
    answer = () => Promise.resolve(given);
    expect(await host.takeRecovery()).toEqual(expected);
  });

  it('reads the start-up state, anything odd as nothing to do', async () => {
    installBridge();
    answer = () => Promise.resolve({ file: '/d/a.pmarch', crashed: true });
    expect(await host.startupState()).toEqual({ file: '/d/a.pmarch', crashed: true });
    answer = () => Promise.resolve(null);
    expect(await host.startupState()).toEqual({ file: null, crashed: false });
  });

  it('tells a missing command from other failures', () => {
    expect(host.isMissingCommand('Command take_recovery not found')).toBe(true);
    expect(host.isMissingCommand(new Error('Command close_window not found'))).toBe(true);
    expect(host.isMissingCommand('Failed to write file: Disk full (os error 28)')).toBe(false);
  });
});
