// An editor store driven by fakes, for the tests of the store's parts: a clock that moves only when told, a
// scripted host and (with `session`) scripted session commands, with what the store told the user recorded.
import { documentText } from '../../model/documentText';
import { EditorStore } from '../store';
import { FakeClock, FakeHost, FakeSession, MemorySettings } from '../testDoubles';

/** 14 March 2025, 09:30:05 local time. */
export const START = new Date(2025, 2, 14, 9, 30, 5);

export interface HarnessOptions {
  /** Give the store the session commands (questions, close, recovery copy, start-up state); without them it
   * runs as with a host that does not know them. */
  session?: boolean;
  /** Measure the sample at once, as the canvas does after drawing it. */
  measured?: boolean;
}

export function storeHarness(options: HarnessOptions = {}) {
  const clock = new FakeClock(START);
  const host = new FakeHost();
  const session = new FakeSession();
  const titles: string[] = [];
  const alerts: string[] = [];
  const logs: [string, unknown][] = [];
  const settings = new MemorySettings();
  const store = new EditorStore({
    host,
    ...(options.session ? { session } : {}),
    clock,
    alert: (t) => alerts.push(t),
    log: (prefix, error) => logs.push([prefix, error]),
    setTitle: (t) => titles.push(t),
    settings,
  });
  store.start();
  const s = () => store.getSnapshot();
  const text = () => documentText(s().nodes, s().edges);
  /** Marks the sample measured, as the canvas does after drawing it: no step, no edit. */
  const measure = () =>
    store.applyNodeChangeSet(
      ['1', '2', '3', '4'].map((id) => ({ type: 'dimensions' as const, id, dimensions: { width: 150, height: 48 } })),
    );
  if (options.measured) measure();
  return { store, clock, host, session, titles, alerts, logs, settings, s, text, measure };
}

export type Harness = ReturnType<typeof storeHarness>;
