import { afterAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { useApp, waitUntil, windowTitles } from './app';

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

  it('takes a long text as a call posted to its scheme, with keys it gave the page only', async () => {
    // Every post to the call path, with its answer's status; the host's keys are taken from what the page posts.
    const watchPosts = `window.postedCalls = [];
      const fetchPage = window.fetch;
      window.fetchPage = fetchPage;
      window.fetch = function (address, init) {
        const fetched = fetchPage.apply(this, arguments);
        if (String(address).includes('/.call/')) {
          fetched.then((r) => window.postedCalls.push({ address: String(address), status: r.status }), () => {});
        }
        return fetched;
      };`;
    // Half a surrogate pair is made in the page, where the text's '@' stands for it.
    const save = `const [path, text, done] = arguments;
      const data = text.replace('@', String.fromCharCode(0xd800));
      window.plotmarchHost.invoke('save_flowchart', { path, data }).then(
        (value) => done({ value }), (error) => done({ error: String(error) }));`;
    const fingerprint = { fingerprint: expect.objectContaining({ size: expect.any(Number) }) };
    // Chinese, half a surrogate pair and lines that look like the body's mark stay as a message would save them.
    const text = '{\n  "中文": "@",\n  "x": "plotmarch-body\\n' + 'x'.repeat(3000) + '"\n}';
    const saved = text.replace('@', '\ufffd');
    const [posted, fallback, next, forged] = ['posted', 'fallback', 'next', 'forged'].map((name) =>
      join(files, `${name}.pmarch`),
    );

    await app.run(watchPosts);
    expect(await app.runAsync(save, posted, text)).toEqual({ value: fingerprint });
    expect(readFileSync(posted, 'utf8')).toBe(saved);
    const [first] = await app.run<{ address: string; status: number }[]>('return window.postedCalls');
    expect(first.status).toBe(200);

    // A spent key, a key the host never gave and a post anywhere else are refused unread.
    const refusals = await app.runAsync<unknown[]>(
      `const [spent, forged, done] = arguments;
       const body = 'plotmarch-body\\n' + JSON.stringify({ id: 'f:1', kind: 'invoke', name: 'save_flowchart',
         args: { path: forged } }) + '\\nforged';
       const post = (address) => window.fetchPage(address, { method: 'POST', body }).then((r) => r.status, (e) => String(e));
       Promise.all([post(spent), post('plotmarch://app/.call/' + '0'.repeat(32)), post('plotmarch://app/index.html')]).then(done);`,
      first.address,
      forged,
    );
    expect(refusals).toEqual([403, 403, 403]);
    expect(existsSync(forged)).toBe(false);

    // A page reloaded by itself starts again with the keys of its load, the one spent among them: that call
    // goes as a message instead, and the next one is posted again.
    await app.run('window.reloadMark = 1; setTimeout(() => location.reload(), 0); return 0');
    await waitUntil(
      async () =>
        (await app.run<boolean>(
          'return window.reloadMark === undefined && document.readyState === "complete" && !!window.plotmarchHost',
        )) || undefined,
      'the page reloaded',
      { timeout: 30_000 },
    );
    await app.run(watchPosts);
    expect(await app.runAsync(save, fallback, text)).toEqual({ value: fingerprint });
    expect(await app.runAsync(save, next, text)).toEqual({ value: fingerprint });
    expect(readFileSync(fallback, 'utf8')).toBe(saved);
    expect(readFileSync(next, 'utf8')).toBe(saved);
    const statuses = await app.run<{ status: number }[]>('return window.postedCalls');
    expect(statuses.map((p) => p.status)).toEqual([403, 200]);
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
