// The baseline page: @xyflow/react alone, default node and edge types, the stock change handlers.
// The benchmarks hand it the same document text the editor gets and drive it the same way.
import { createRoot } from 'react-dom/client';
import { useEffect } from 'react';
import { ReactFlow, useEdgesState, useNodesState, type Edge, type Node } from '@xyflow/react';
import '@xyflow/react/dist/style.css';

interface DocumentRecords {
  nodes: { id: string; position: { x: number; y: number }; data?: { label?: string } }[];
  edges: { id: string; source: string; target: string }[];
}

interface BaselineApi {
  load(text: string): void;
  /** Reads a document through the host it runs in (when built into the host): ms of the answer. */
  open(path: string): Promise<number>;
  /** Raw elkjs (its bundled build, on this thread) on a layout request: ms it took. */
  layout(request: object): Promise<number>;
}

declare global {
  interface Window {
    benchBaseline?: BaselineApi;
  }
}

let elkEngine: InstanceType<typeof import('elkjs/lib/elk.bundled.js').default> | undefined;

function Baseline() {
  const [nodes, setNodes, onNodesChange] = useNodesState<Node>([]);
  const [edges, setEdges, onEdgesChange] = useEdgesState<Edge>([]);
  useEffect(() => {
    window.benchBaseline = {
      load(text) {
        const doc = JSON.parse(text) as DocumentRecords;
        setNodes(doc.nodes.map((n) => ({ id: n.id, position: n.position, data: { label: n.data?.label ?? '' } })));
        setEdges(doc.edges.map((e) => ({ id: e.id, source: e.source, target: e.target })));
      },
      async open(path) {
        const host = (window as { plotmarchHost?: { invoke(name: string, args: object): Promise<unknown> } })
          .plotmarchHost;
        if (!host) throw new Error('no host to read from');
        const answer = await host.invoke('load_flowchart', { path });
        const answered = performance.now();
        // The host answers the text with the file's fingerprint beside it.
        this.load(typeof answer === 'string' ? answer : (answer as { data: string }).data);
        return answered;
      },
      async layout(request) {
        // One engine for the page, made before the clock starts, as the Chromium baseline does.
        const { default: ELK } = await import('elkjs/lib/elk.bundled.js');
        const elk = (elkEngine ??= new ELK());
        const start = performance.now();
        await elk.layout(structuredClone(request) as Parameters<typeof elk.layout>[0]);
        return performance.now() - start;
      },
    };
  }, [setNodes, setEdges]);
  return (
    <ReactFlow
      nodes={nodes}
      edges={edges}
      onNodesChange={onNodesChange}
      onEdgesChange={onEdgesChange}
      minZoom={0.5}
      maxZoom={2}
    />
  );
}

createRoot(document.getElementById('root')!).render(<Baseline />);
