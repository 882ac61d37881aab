// In-page instruments shared by the editor page and the baseline page. They run before the page's own
// scripts and only watch: frame times, long tasks, when nodes are drawn, when node positions change and
// when host commands are called and answered.

/** What the probe keeps on `window.benchProbe`. */
export interface ProbeState {
  hostCalls: { name: string; at: number }[];
  hostAnswers: { name: string; at: number }[];
  longTasks: { start: number; end: number }[];
}

export const PROBE_SCRIPT = String.raw`(() => {
  const probe = { hostCalls: [], hostAnswers: [], longTasks: [] };
  window.benchProbe = probe;
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) probe.longTasks.push({ start: e.startTime, end: e.startTime + e.duration });
    }).observe({ type: 'longtask', buffered: true });
  } catch {}

  // Host calls and answers are timed in the page, so the bridge's own transport is not charged to
  // either side.
  // In the real program the bridge cannot be replaced; bench/real.ts hooks its channel instead.
  const host = window.plotmarchHost;
  const own = Object.getOwnPropertyDescriptor(window, 'plotmarchHost');
  if (host && (!own || own.writable || own.set)) {
    window.plotmarchHost = Object.freeze({
      invoke(name, args) {
        probe.hostCalls.push({ name, at: performance.now() });
        return host.invoke(name, args).then((value) => {
          probe.hostAnswers.push({ name, at: performance.now() });
          return value;
        });
      },
      setTitle: (text) => host.setTitle(text),
    });
  }

  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));

  /**
   * Time of the first frame on which exactly count nodes have their sizes and none waits for one. A canvas
   * that draws only the nodes in view shows each measured node in its overview map; a page without one draws
   * them all.
   */
  probe.whenDrawn = async (count, timeoutMs = 120000) => {
    const start = performance.now();
    for (;;) {
      const at = await frame();
      const drawn = Math.max(
        document.querySelectorAll('.react-flow__node').length,
        Number(document.querySelector('.plotmarch-minimap-bitmap')?.dataset.nodes ?? 0),
      );
      if (drawn === count && !document.querySelector('.react-flow__node[style*="visibility: hidden"]')) return at;
      if (performance.now() - start > timeoutMs) throw new Error('nodes not drawn: ' + drawn + ' of ' + count);
    }
  };

  /**
   * Starts watching node positions; the promise gives the time of the first change. A canvas that draws only
   * the nodes in view may show none of the moved nodes, so a repaint of the overview map (every node) counts too.
   */
  probe.watchMoves = (timeoutMs = 120000) => {
    const canvas = document.querySelector('.react-flow');
    const moved = (r) =>
      (r.attributeName === 'style' && r.target.classList.contains('react-flow__node')) ||
      (r.attributeName === 'data-paints' && r.target.classList.contains('plotmarch-minimap-bitmap'));
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => { observer.disconnect(); reject(new Error('no node moved')); }, timeoutMs);
      const observer = new MutationObserver((records) => {
        if (!records.some(moved)) return;
        const at = performance.now();
        observer.disconnect();
        clearTimeout(timer);
        resolve(at);
      });
      observer.observe(canvas, { attributes: true, attributeFilter: ['style', 'data-paints'], subtree: true });
    });
  };

  /** Records animation frame timestamps until stopped. */
  probe.recordFrames = () => {
    const stamps = [];
    let on = true;
    const tick = (t) => { stamps.push(t); if (on) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    return () => { on = false; return stamps; };
  };

  probe.longestTask = (from, to) => {
    let longest = 0;
    for (const t of probe.longTasks) {
      if (t.end > from && t.start < to) longest = Math.max(longest, t.end - t.start);
    }
    return longest;
  };
  probe.frame = frame;
})();`;
