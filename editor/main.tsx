import '../assets/global.css';

// Start-up placeholder until the editor is wired in: name the untitled document.
window.plotmarchHost?.setTitle('未命名 - Plotmarch');
