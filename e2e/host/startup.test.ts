import { describe, expect, it } from 'vitest';
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseFontFamilies } from '../../editor/shell/firstPicture';
import { pictureFontFamily } from '../../editor/shell/firstPictureLoader';
import { AppHome, AppSession, BINARY, mainWindowsOf, waitUntil, windowShown, windowTitles } from './app';

/** A session bus of the test's own, and the environment of a program started on it as a user would start it. */
async function ownSessionBus(home: AppHome): Promise<{ bus: ChildProcess; env: NodeJS.ProcessEnv }> {
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise<string>((resolve) =>
    bus.stdout!.once('data', (chunk: Buffer) => resolve(chunk.toString().trim())),
  );
  const env: NodeJS.ProcessEnv = { ...home.env, DBUS_SESSION_BUS_ADDRESS: address };
  delete env.PLOTMARCH_AUTOMATION;
  return { bus, env };
}

describe('program start', () => {
  it('ends with a fatal error when there is no display to open the window on', () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const run = spawnSync(BINARY, [], { env, encoding: 'utf8', timeout: 30_000 });
    expect(run.status).not.toBe(0);
    expect(run.stderr).toContain('error while running the application');
  });

  it('without a session bus, runs a second start as its own program with its own window, at once', async () => {
    const home = new AppHome();
    // A desktop with dbus-launch installed would start a bus for each library that asks; one that
    // never answers shows whether anything still waits for it.
    const bin = join(home.dir, 'bin');
    mkdirSync(bin);
    writeFileSync(join(bin, 'dbus-launch'), '#!/bin/sh\nexec sleep 300\n', { mode: 0o755 });
    const env: NodeJS.ProcessEnv = { ...home.env, PATH: `${bin}:${process.env.PATH ?? ''}` };
    delete env.PLOTMARCH_AUTOMATION;
    delete env.DBUS_SESSION_BUS_ADDRESS;
    delete env.XDG_RUNTIME_DIR;
    const first = spawn(BINARY, [], { env, stdio: 'ignore' });
    const second = spawn(BINARY, ['/no/such/document.pmarch'], { env, stdio: 'ignore' });
    try {
      // Well under the waits of a bus start (20 s and more), with room for a busy machine.
      await expect.poll(() => mainWindowsOf(first.pid!).length, { timeout: 15_000 }).toBe(1);
      await expect.poll(() => mainWindowsOf(second.pid!).length, { timeout: 15_000 }).toBe(1);
      expect(second.exitCode).toBeNull();
    } finally {
      first.kill();
      second.kill();
      home.remove();
    }
  });

  it('hands the files of a second start to the running program, one window each', async () => {
    const home = new AppHome();
    const { bus, env } = await ownSessionBus(home);
    const first = spawn(BINARY, [], { env, stdio: 'ignore' });
    try {
      await expect.poll(() => mainWindowsOf(first.pid!).length, { timeout: 60_000 }).toBe(1);
      const second = spawnSync(BINARY, [join(home.dir, 'a.pmarch'), join(home.dir, 'b.pmarch')], {
        env,
        timeout: 30_000,
      });
      expect(second.status).toBe(0);
      await expect.poll(() => mainWindowsOf(first.pid!).length, { timeout: 30_000 }).toBe(3);
      // Without files, a second start asks for one more window.
      expect(spawnSync(BINARY, [], { env, timeout: 30_000 }).status).toBe(0);
      await expect.poll(() => mainWindowsOf(first.pid!).length, { timeout: 30_000 }).toBe(4);
    } finally {
      first.kill();
      bus.kill();
      home.remove();
    }
  });

  it('opens a handed file at once while another window shows an alert', async () => {
    const home = new AppHome();
    const { bus, env } = await ownSessionBus(home);
    // Not UTF-8 text: the first window tells so in an alert, and leaves it open.
    const broken = join(home.dir, 'broken.pmarch');
    writeFileSync(broken, Buffer.from([0x63, 0x61, 0x66, 0xe9]));
    const good = join(home.dir, 'good.pmarch');
    writeFileSync(good, JSON.stringify({ nodes: [], edges: [] }));
    const first = spawn(BINARY, [broken], { env, stdio: 'ignore' });
    try {
      // The message box over the window, not the main window (titled the same until its page names it).
      const alert = await waitUntil(
        () =>
          spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(first.pid), '--name', '^Plotmarch$'], {
            encoding: 'utf8',
          })
            .stdout.split('\n')
            .filter(Boolean)
            .find((id) => /window id #/.test(spawnSync('xprop', ['-id', id, 'WM_TRANSIENT_FOR'], { encoding: 'utf8' }).stdout)),
        'the alert',
        { timeout: 60_000, interval: 200 },
      );
      expect(spawnSync(BINARY, [good], { env, timeout: 30_000 }).status).toBe(0);
      await expect.poll(() => windowTitles(), { timeout: 30_000 }).toContain('good.pmarch - Plotmarch');
      expect(windowShown(alert)).toBe(true);
      expect(mainWindowsOf(first.pid!)).toHaveLength(2);
    } finally {
      first.kill();
      bus.kill();
      home.remove();
    }
  });
});

// Holds the page's bundle (index.html adds it once its picture is up) until the test lets it go, and stops
// every animation, so that the picture and the ready frame are taken alike.
const HOLD_BUNDLE = `(() => {
  const append = Node.prototype.appendChild;
  let held = null;
  Node.prototype.appendChild = function (child) {
    if (!held && child instanceof HTMLScriptElement && child.type === 'module') {
      held = () => append.call(this, child);
      return child;
    }
    return append.call(this, child);
  };
  window.__releaseBundle = () => {
    Node.prototype.appendChild = append;
    if (held) held();
  };
  document.addEventListener('DOMContentLoaded', () => {
    const still = document.createElement('style');
    still.textContent = '*, *::before, *::after { animation: none !important; transition: none !important; }';
    document.head.append(still);
  });
})();`;

/** Pixels of two PNG screenshots that differ by more than the rasteriser's rounding, counted in the page. */
const DIFFERING_PIXELS = `
  const [a, b, done] = arguments;
  const pixels = async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    [c.width, c.height] = [img.naturalWidth, img.naturalHeight];
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return g.getImageData(0, 0, c.width, c.height);
  };
  Promise.all([pixels(a), pixels(b)]).then(([x, y]) => {
    if (x.width !== y.width || x.height !== y.height) return done(-1);
    let differing = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      for (let c = 0; c < 4; c++) if (Math.abs(x.data[i + c] - y.data[i + c]) > 16) { differing++; break; }
    }
    done(differing);
  }, (e) => done(String(e)));`;

describe('the first picture', () => {
  it('shows the ready frame before the bundle runs', async () => {
    const home = new AppHome();
    home.env.PLOTMARCH_TEST_SCRIPT = HOLD_BUNDLE;
    const app = await AppSession.start(home);
    try {
      const shown = () => app.run<boolean>('return !!document.getElementById("plotmarch-first-picture")');
      await waitUntil(() => shown().then((up) => up || undefined), 'the first picture', { timeout: 30_000 });
      const picture = await app.screenshot();
      if (process.env.PLOTMARCH_SHOTS) writeFileSync(join(process.env.PLOTMARCH_SHOTS, 'first-picture.png'), picture);
      expect(await app.run<number>('return performance.getEntriesByName("plotmarch:first-picture").length')).toBe(1);
      // The host tells, for each named family of the page's font list, whether the web view finds it, and the
      // picture asks for those found only (the comparison below shows that it draws the same letters).
      const fonts = await app.run<{ list: string; told: Record<string, unknown>; picture: string }>(
        `return {
           list: getComputedStyle(document.documentElement).fontFamily,
           told: window.plotmarchStart.fonts,
           picture: document.getElementById('plotmarch-first-picture').style.fontFamily,
         }`,
      );
      const named = parseFontFamilies(fonts.list).filter((f) => f !== 'sans-serif');
      expect(named.length).toBeGreaterThan(0);
      for (const family of named) expect(typeof fonts.told[family], family).toBe('boolean');
      const absent = named.filter((f) => fonts.told[f] === false);
      expect(fonts.picture === '').toBe(absent.length === 0);
      const asked = parseFontFamilies(fonts.picture);
      for (const family of absent) expect(asked).not.toContain(family);
      await app.run('window.__releaseBundle()');
      await waitUntil(
        () =>
          app
            .run<boolean>(
              `return performance.getEntriesByName('plotmarch:ready').length > 0 &&
                 !document.getElementById('plotmarch-first-picture') &&
                 document.querySelector('.plotmarch-minimap-bitmap')?.getAttribute('data-nodes') === '4'`,
            )
            .then((ready) => ready || undefined),
        'the ready frame in place of the picture',
        { timeout: 60_000 },
      );
      const ready = await app.screenshot();
      if (process.env.PLOTMARCH_SHOTS) writeFileSync(join(process.env.PLOTMARCH_SHOTS, 'first-ready.png'), ready);
      // The picture is made in Chromium at build time, whose line boxes keep fractions of a pixel that WebKit
      // rounds: the start node ends 0.09 px lower there, and the three connections leaving it are drawn that
      // much apart (a few hundred edge pixels of 960,000). A wrong language, theme or fit differs in tens of
      // thousands.
      const differing = await app.runAsync<number>(DIFFERING_PIXELS, picture.toString('base64'), ready.toString('base64'));
      expect(differing).toBeGreaterThanOrEqual(0);
      expect(differing).toBeLessThan(600);
    } finally {
      await app.stop();
      home.remove();
    }
  });

  it("draws the same letters with the picture's font list as with the page's own", async () => {
    const home = new AppHome();
    const app = await AppSession.start(home);
    try {
      await waitUntil(
        () =>
          app
            .run<boolean>(`return performance.getEntriesByName('plotmarch:ready').length > 0`)
            .then((ready) => ready || undefined),
        'the editor ready',
        { timeout: 60_000 },
      );
      const { list, told } = await app.run<{ list: string; told: Record<string, boolean> }>(
        `return { list: getComputedStyle(document.documentElement).fontFamily, told: window.plotmarchStart.fonts }`,
      );
      const narrowed = pictureFontFamily(parseFontFamilies(list), told);
      // Nothing to compare where the system has every family of the list.
      if (narrowed === null) return;
      // Latin, Chinese and the symbols the window shows, at the sizes and weights it uses: a font that differs
      // gives another width.
      const widths = await app.run<[string, number, number][]>(
        `const [full, narrowed] = arguments;
         const texts = ['Background Pattern Node Handle Style › × 141%', '背景 图案 节点 连接点样式 未命名 中文 开始 结束'];
         const out = [];
         for (const size of [11, 12, 13, 14, 16, 18]) for (const weight of [400, 600, 700]) for (const text of texts) {
           const width = (family) => {
             const span = document.createElement('span');
             span.style.cssText = 'position:absolute;white-space:pre;font-size:' + size + 'px;font-weight:' + weight;
             span.style.fontFamily = family;
             span.textContent = text;
             document.body.append(span);
             const w = span.getBoundingClientRect().width;
             span.remove();
             return w;
           };
           out.push([size + 'px ' + weight + ' ' + text, width(full), width(narrowed)]);
         }
         return out;`,
        list,
        narrowed,
      );
      for (const [what, full, picture] of widths) expect(picture, what).toBe(full);
      // And each family the host calls absent is one the web view passes over: before monospace it changes
      // nothing.
      const absent = Object.keys(told).filter((f) => told[f] === false);
      const passedOver = await app.run<[string, number, number][]>(
        `const measure = (family) => {
           const span = document.createElement('span');
           span.style.cssText = 'position:absolute;white-space:pre;font-size:20px';
           span.style.fontFamily = family;
           span.textContent = 'Background Pattern Node Handle Style 背景 图案';
           document.body.append(span);
           const w = span.getBoundingClientRect().width;
           span.remove();
           return w;
         };
         const name = (f) => f === 'system-ui' ? f : JSON.stringify(f);
         return arguments[0].map((f) => [f, measure(name(f) + ', monospace'), measure('monospace')]);`,
        absent,
      );
      for (const [family, withIt, without] of passedOver) expect(withIt, family).toBe(without);
    } finally {
      await app.stop();
      home.remove();
    }
  });

  it('is shown again at the next start, from the settings the page kept', async () => {
    const home = new AppHome();
    try {
      for (const start of ['first', 'next']) {
        const app = await AppSession.start(home);
        try {
          await waitUntil(
            () =>
              app
                .run<boolean>(
                  `return performance.getEntriesByName('plotmarch:ready').length > 0 &&
                     localStorage.getItem('plotmarch.settings') !== null`,
                )
                .then((ready) => ready || undefined),
            `the ${start} start ready with its settings kept`,
            { timeout: 60_000 },
          );
          expect(
            await app.run<number>('return performance.getEntriesByName("plotmarch:first-picture").length'),
          ).toBe(1);
        } finally {
          await app.stop();
        }
      }
    } finally {
      home.remove();
    }
  });

  it('is never shown in a window started for a file', async () => {
    const home = new AppHome();
    const file = join(home.dir, 'mine.pmarch');
    writeFileSync(
      file,
      JSON.stringify({ nodes: [{ id: 'mine', position: { x: 0, y: 0 }, data: { label: 'Mine' } }], edges: [] }),
    );
    // Every node the page ever has, from its first parsed element on.
    home.env.PLOTMARCH_TEST_SCRIPT = `
      window.__shown = new Set();
      new MutationObserver(() => {
        if (document.getElementById('plotmarch-first-picture')) window.__shown.add('picture');
        for (const n of document.querySelectorAll('.react-flow__node')) window.__shown.add(n.getAttribute('data-id'));
      }).observe(document, { childList: true, subtree: true });`;
    const app = await AppSession.start(home, BINARY, [file]);
    try {
      await waitUntil(
        () => app.run<boolean>('return window.__shown.has("mine")').then((seen) => seen || undefined),
        "the file's node",
        { timeout: 60_000 },
      );
      expect(await app.run<string[]>('return [...window.__shown]')).toEqual(['mine']);
    } finally {
      await app.stop();
      home.remove();
    }
  });
});
