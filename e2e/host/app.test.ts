import { afterAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { useApp, windowTitles } from './app';

describe('the real program', () => {
  const { app } = useApp();
  const files = mkdtempSync(join(tmpdir(), 'plotmarch-files-'));
  afterAll(() => rmSync(files, { recursive: true, force: true }));

  it('serves the page from the compiled-in files under its own origin', async () => {
    const page = await app.run<{ origin: string; title: string; script: string; hasBridge: boolean }>(
      `return { origin: location.origin, title: document.title,
                script: document.querySelector('script[type=module]').getAttribute('src'),
                hasBridge: typeof window.plotmarchHost?.invoke === 'function' }`,
    );
    expect(page.origin).toBe('plotmarch://app');
    expect(page.script).toMatch(/^\/assets\/index-[\w-]+\.js$/);
    expect(page.hasBridge).toBe(true);
    const icon = await app.runAsync<{ status: number; type: string | null }>(
      `const done = arguments[0];
       fetch('/favicon.svg').then((r) => done({ status: r.status, type: r.headers.get('content-type') }));`,
    );
    expect(icon).toEqual({ status: 200, type: 'image/svg+xml' });
  });

  it('lets the page set the window title', async () => {
    await expect.poll(() => windowTitles()).toContain('未命名 - Plotmarch');
  });

  it('answers host commands with values and error texts', async () => {
    expect(await app.invoke('no_such_command', {})).toEqual({ error: 'Command no_such_command not found' });
    expect(await app.invoke('load_flowchart', { path: join(files, 'missing.pmarch') })).toEqual({
      error: 'Failed to load: No such file or directory (os error 2)',
    });
    expect(await app.invoke('save_file_dialog', { defaultName: null })).toEqual({
      error:
        'invalid args `defaultName` for command `save_file_dialog`: [json.exception.type_error.302] type must be string, but is null',
    });

    const path = join(files, 'flow.pmarch');
    const text = '{\n  "nodes": [\n    "中文"\n  ],\n  "edges": []\n}';
    const fingerprint = expect.objectContaining({ size: expect.any(Number), hash: expect.any(String) });
    expect(await app.invoke('save_flowchart', { path, data: text })).toEqual({ value: { fingerprint } });
    expect(readFileSync(path, 'utf8')).toBe(text);
    writeFileSync(path, text + ' ');
    expect(await app.invoke('load_flowchart', { path })).toEqual({ value: { data: text + ' ', fingerprint } });

    const png = join(files, 'x.png');
    expect(await app.invoke('save_binary_file', { path: png, base64Data: 'iVBORw0KGgo=' })).toEqual({ value: null });
    expect(readFileSync(png)).toEqual(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  });

  it('refuses to read a pipe and stays responsive', async () => {
    const pipe = join(files, 'pipe.pmarch');
    execFileSync('mkfifo', [pipe]);
    expect(await app.invoke('load_flowchart', { path: pipe })).toEqual({ error: 'Failed to load: not a regular file' });
    expect(await app.invoke('no_such_command', {})).toEqual({ error: 'Command no_such_command not found' });
  });

  it('saves half a surrogate pair as U+FFFD and drops a message it cannot answer', async () => {
    const path = join(files, 'surrogate.pmarch');
    const answers = await app.runAsync<unknown[]>(
      `const done = arguments[arguments.length - 1];
       const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error && error.message || error) }));
       const label = 'a' + String.fromCharCode(0xd800) + 'b';
       // Without an id there is no call to answer: the host drops these and goes on answering.
       const channel = window.webkit.messageHandlers.plotmarch;
       channel.postMessage('not json');
       channel.postMessage({ kind: 'nonsense' });
       Promise.all([
         settle(window.plotmarchHost.invoke('save_flowchart', { path: arguments[0], data: label })),
         settle(window.plotmarchHost.invoke('no_such_command', {})),
       ]).then(done);`,
      path,
    );
    expect(answers[0]).toEqual({ value: { fingerprint: expect.objectContaining({ size: 5 }) } });
    expect(readFileSync(path, 'utf8')).toBe('a\ufffdb');
    expect(answers[1]).toEqual({ error: 'Command no_such_command not found' });
  });

  it('keeps IndexedDB data across a restart', async () => {
    const put = `const done = arguments[0];
      const open = indexedDB.open('PersistenceProbe', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('kv');
      open.onsuccess = () => {
        const tx = open.result.transaction('kv', 'readwrite');
        tx.objectStore('kv').put(42, 'answer');
        tx.oncomplete = () => { open.result.close(); done('ok'); };
        tx.onerror = () => done('failed');
      };
      open.onerror = () => done('failed');`;
    expect(await app.runAsync(put)).toBe('ok');
    await app.stop();

    await app.start();
    const get = `const done = arguments[0];
      const open = indexedDB.open('PersistenceProbe', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('kv');
      open.onsuccess = () => {
        const req = open.result.transaction('kv').objectStore('kv').get('answer');
        req.onsuccess = () => done(req.result ?? null);
        req.onerror = () => done('failed');
      };`;
    expect(await app.runAsync(get)).toBe(42);
  });
});
