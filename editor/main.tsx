import { createRoot } from 'react-dom/client';
import '../assets/global.css';
import { App, commandContext, prepareDrawingServices } from './shell/App';
import { createEditorCommands } from './shell/commands';
import { DrawingGuard } from './shell/DrawingGuard';
import { EditorProvider, EditorStore } from './shell/store';
import { installSessionListeners, installWindowListeners } from './shell/windowListeners';

const store = new EditorStore();
store.start();
// The start-up questions come in the stored language.
void store
  .loadSettings()
  .catch(() => undefined)
  .then(() => store.startUp())
  // Layout and export are loaded, and the layout engine started, once the start-up work is done.
  .then(() => new Promise((resolve) => setTimeout(resolve, 1_000)))
  .then(prepareDrawingServices)
  .catch(() => undefined);
const commands = createEditorCommands();
const context = commandContext(store);
installWindowListeners(window, {
  handleKey: (event) => commands.handleKey(event, context),
  // A finished label edit on the canvas is one step of its own.
  updateNode: (id, patch) => store.updateNode(id, patch, undefined, true),
  updateEdge: (id, patch) => store.updateEdge(id, patch, true),
});
installSessionListeners(window, store);

createRoot(document.getElementById('root')!).render(
  <EditorProvider store={store}>
    <DrawingGuard store={store}>
      <App commands={commands} />
    </DrawingGuard>
  </EditorProvider>,
);
