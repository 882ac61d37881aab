import { createRoot } from 'react-dom/client';
import '../assets/global.css';
import { App } from './shell/App';
import { DrawingGuard } from './shell/DrawingGuard';
import { EditorProvider, EditorStore } from './shell/store';
import { installWindowListeners } from './shell/windowListeners';

const store = new EditorStore();
store.start();
void store.loadSettings();
installWindowListeners(window, {
  saveDocument: () => store.saveDocument(),
  saveDocumentAs: () => store.saveDocumentAs(),
  copyNode: () => store.copyNode(),
  pasteNode: () => store.pasteNode(),
  updateNode: (id, patch) => store.updateNode(id, patch),
  updateEdge: (id, patch) => store.updateEdge(id, patch),
});

createRoot(document.getElementById('root')!).render(
  <EditorProvider store={store}>
    <DrawingGuard store={store}>
      <App />
    </DrawingGuard>
  </EditorProvider>,
);
