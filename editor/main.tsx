import { createRoot } from 'react-dom/client';
import '../assets/global.css';
import { App, commandContext } from './shell/App';
import { createEditorCommands } from './shell/commands';
import { EditorProvider, EditorStore } from './shell/store';
import { installWindowListeners } from './shell/windowListeners';

const store = new EditorStore();
store.start();
void store.loadSettings();
const commands = createEditorCommands();
const context = commandContext(store);
installWindowListeners(window, {
  handleKey: (event) => commands.handleKey(event, context),
  updateNode: (id, patch) => store.updateNode(id, patch),
  updateEdge: (id, patch) => store.updateEdge(id, patch),
});

createRoot(document.getElementById('root')!).render(
  <EditorProvider store={store}>
    <App commands={commands} />
  </EditorProvider>,
);
