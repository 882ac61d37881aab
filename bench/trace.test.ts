import { describe, expect, it } from 'vitest';
import { firstAt, parseTrace, phaseTable, startupPhases, type Phase } from './trace';

describe('parseTrace', () => {
  it.each([
    ['plotmarch-trace 12.5 main', [{ ms: 12.5, event: 'main', detail: '' }]],
    ['plotmarch-trace 100 command load_flowchart', [{ ms: 100, event: 'command', detail: 'load_flowchart' }]],
    ['  plotmarch-trace 7 answered a b  ', [{ ms: 7, event: 'answered', detail: 'a b' }]],
    // Everything else the program or its web process prints is passed over.
    ['CONSOLE LOG plotmarch-trace 1 main\nplotmarch-trace x main\nplotmarch-trace 3', []],
    [
      'noise\nplotmarch-trace 1 a\r\nmore\nplotmarch-trace 2 b\n',
      [
        { ms: 1, event: 'a', detail: '' },
        { ms: 2, event: 'b', detail: '' },
      ],
    ],
  ])('%j', (text, events) => {
    expect(parseTrace(text)).toEqual(events);
  });

  it('finds the first event of a name and detail', () => {
    const events = parseTrace(
      'plotmarch-trace 1 command take_recovery\nplotmarch-trace 2 command startup_state\nplotmarch-trace 3 command startup_state',
    );
    expect(firstAt(events, 'command', 'startup_state')).toBe(2);
    expect(firstAt(events, 'command')).toBe(1);
    expect(firstAt(events, 'answered')).toBeUndefined();
  });
});

describe('startupPhases', () => {
  it('puts host, process and page times on the process start, leaving out what was not seen', () => {
    const phases = startupPhases({
      processStart: 1000,
      webProcessStart: 1300,
      host: [
        { ms: 1010, event: 'main', detail: '' },
        { ms: 1500, event: 'load-committed', detail: '' },
        { ms: 2100, event: 'command', detail: 'startup_state' },
      ],
      page: { scriptsRun: 1900, measured: { at: 2500, early: true }, ready: 2600 },
    });
    const ms = Object.fromEntries(phases.map((p) => [p.name, p.ms]));
    expect(ms).toMatchObject({
      'host main() entered': 10,
      'web process started': 300,
      'page load committed': 500,
      'document parsed (DOMContentLoaded)': 900,
      'settings read (startup_state asked)': 1100,
      'every node measured': 1500,
      'ready (plotmarch:ready)': 1600,
    });
    expect(ms['GTK initialised']).toBeUndefined();
    expect(ms['first paint (first-contentful-paint)']).toBeUndefined();
    expect(phases.find((p) => p.name === 'every node measured')!.early).toBe(true);
  });
});

describe('phaseTable', () => {
  const run = (a?: number, b?: number, early = false): Phase[] => [
    { name: 'a', ms: a },
    { name: 'b', ms: b, early },
  ];

  it('gives the median of each phase per side, ≤ for a phase already passed when looked at, – for none', () => {
    const table = phaseTable([
      { title: 'plotmarch', runs: [run(10, 40), run(30, 50, true), run(20, 60)] },
      { title: 'empty page', runs: [run(5), run(7)] },
    ]);
    const rows = table.split('\n').map((line) => line.trim().split(/\s{2,}/));
    expect(rows).toEqual([
      ['phase', 'plotmarch', 'empty page'],
      ['a', '20 ms', '6 ms'],
      ['b', '≤50 ms', '–'],
    ]);
  });
});
