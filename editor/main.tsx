import { createRoot } from 'react-dom/client';
import '../assets/global.css';
import { App } from './shell/App';

window.plotmarchHost?.setTitle('未命名 - Plotmarch');
createRoot(document.getElementById('root')!).render(<App />);
