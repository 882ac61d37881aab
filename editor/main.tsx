import { createRoot } from 'react-dom/client';
import '../assets/global.css';
import { App } from './shell/App';
import { EditorProvider, EditorStore } from './shell/store';
import { installHistoryListeners, installWindowListeners } from './shell/windowListeners';

const store = new EditorStore();
store.start();
// The start-up questions come in the stored language.
void store
  .loadSettings()
  .catch(() => undefined)
  .then(() => store.startUp());
installWindowListeners(window, {
  saveDocument: () => store.saveDocument(),
  saveDocumentAs: () => store.saveDocumentAs(),
  copyNode: () => store.copyNode(),
  pasteNode: () => store.pasteNode(),
  // A finished label edit on the canvas is one step of its own.
  updateNode: (id, patch) => store.updateNode(id, patch, undefined, true),
  updateEdge: (id, patch) => store.updateEdge(id, patch, true),
});
installHistoryListeners(window, store);

createRoot(document.getElementById('root')!).render(
  <EditorProvider store={store}>
    <App />
  </EditorProvider>,
);
