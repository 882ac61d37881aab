// Seeded generator of odd document texts for the reader's fuzz tests: valid documents, documents with
// parts replaced by random values, and texts cut or altered by hand. The same seed gives the same texts.

/** mulberry32: small and fast, enough to spread the choices. */
export function seeded(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const KEYS = [
  'id',
  'type',
  'data',
  'position',
  'x',
  'y',
  'measured',
  'width',
  'height',
  'style',
  'source',
  'target',
  'sourceHandle',
  'targetHandle',
  'label',
  'selected',
  'dragging',
  'hidden',
  'animated',
  'reconnectable',
  'markerType',
  'lineStyle',
  'color',
  'borderColor',
  'borderStyle',
  'stroke',
  'strokeWidth',
  '0',
  '__proto__',
  'constructor',
  'nodes',
  'edges',
];
const STRINGS = [
  '',
  'a',
  'b',
  'n1',
  'n2',
  'condition',
  'input',
  'output',
  'default',
  'editable',
  'step',
  'straight',
  'left-out',
  'right-in',
  'left-in',
  'right-out',
  'dashed',
  'filled-arrow',
  '#E11D48',
  'url(https://e.org/x)',
  'red;background:url(x)',
  '\ud800',
  '\udc00x',
  '😀',
  '开始',
  '\u0000',
  '<script>',
  '&amp;',
  'toString',
];
const NUMBERS = [0, -0, 1, -1, 0.5, 150, 48, 1e21, 1e-7, -1e308, 1e308, 2 ** 53, 3.14159];

export interface Fuzzer {
  value(depth?: number): unknown;
  document(): unknown;
  text(): string;
}

export function fuzzer(seed: number): Fuzzer {
  const r = seeded(seed);
  const int = (n: number) => Math.floor(r() * n);
  const pick = <T>(list: readonly T[]): T => list[int(list.length)]!;

  function value(depth = 0): unknown {
    const roll = int(depth > 3 ? 5 : 8);
    switch (roll) {
      case 0:
        return null;
      case 1:
        return r() < 0.5;
      case 2:
        return r() < 0.7 ? pick(NUMBERS) : (r() - 0.5) * 10 ** int(8);
      case 3:
      case 4:
        return r() < 0.8 ? pick(STRINGS) : String.fromCharCode(...Array.from({ length: int(6) }, () => int(0x10000)));
      case 5:
        return Array.from({ length: int(4) }, () => value(depth + 1));
      default: {
        const record: Record<string, unknown> = {};
        for (let i = int(5); i > 0; i--)
          Object.defineProperty(record, pick(KEYS), {
            value: value(depth + 1),
            enumerable: true,
            configurable: true,
            writable: true,
          });
        return record;
      }
    }
  }

  function validDocument() {
    const count = 1 + int(6);
    const ids = Array.from({ length: count }, (_, i) => `n${i}`);
    const nodes = ids.map((id) => {
      const node: Record<string, unknown> = {
        id,
        data: { label: pick(STRINGS) },
        position: { x: int(800), y: int(600) },
      };
      if (r() < 0.4) node.type = pick(['input', 'output', 'condition', 'default', 'hexagon']);
      if (r() < 0.4) node.measured = { width: 150, height: 48 };
      return node;
    });
    const edges = Array.from({ length: int(6) }, (_, i) => {
      const edge: Record<string, unknown> = { id: `e${i}`, source: pick(ids), target: pick(ids) };
      if (r() < 0.3) edge.sourceHandle = pick(['left-out', 'right-out', null, '', 'nope']);
      if (r() < 0.3) edge.label = pick(STRINGS);
      if (r() < 0.3) edge.type = pick(['editable', 'step', 'smoothstep', 'zigzag']);
      return edge;
    });
    return { nodes, edges };
  }

  /** Replaces, removes or adds one part somewhere in `root`. */
  function mutate(root: unknown): unknown {
    if (root === null || typeof root !== 'object' || r() < 0.1) return value();
    const container = root as Record<string, unknown>;
    const keys = Object.keys(container);
    if (keys.length === 0 || r() < 0.15) {
      if (Array.isArray(container)) container.push(value());
      else
        Object.defineProperty(container, pick(KEYS), {
          value: value(),
          enumerable: true,
          configurable: true,
          writable: true,
        });
      return root;
    }
    const key = pick(keys);
    const roll = r();
    if (roll < 0.15) delete container[key];
    else if (roll < 0.45) container[key] = value();
    else container[key] = mutate(container[key]);
    return root;
  }

  function document(): unknown {
    let doc: unknown = validDocument();
    for (let i = int(4); i > 0; i--) doc = mutate(doc);
    return doc;
  }

  function text(): string {
    const roll = r();
    if (roll < 0.1) return JSON.stringify(value());
    const body = JSON.stringify(document(), null, r() < 0.5 ? 2 : undefined);
    if (roll < 0.85) return body;
    // Cut, or one character changed.
    const at = int(body.length + 1);
    return r() < 0.5
      ? body.slice(0, at)
      : body.slice(0, at) + pick(['"', '{', ']', ',', '\\', 'x', '\u0000']) + body.slice(at + 1);
  }

  return { value, document, text };
}
