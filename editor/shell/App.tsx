// The editor window: canvas area and side panel. (Filled in with the toolbar, canvas and panels.)
export function App() {
  return <div className="app" />;
}
