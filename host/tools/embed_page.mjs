// Compresses every built page file with Brotli and writes the C++ table the host serves them from.
// Usage: node embed_page.mjs <page dir> <output .cpp> [--stored]. With --stored the files go in as
// they are (the Windows core, which has no Brotli decoder). The output is rewritten only when it changes.
import { readdirSync, readFileSync, writeFileSync, existsSync, statSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

const [pageDir, outFile, packing] = process.argv.slice(2);
if (!pageDir || !outFile || (packing !== undefined && packing !== '--stored')) {
  console.error('usage: embed_page.mjs <page dir> <output .cpp> [--stored]');
  process.exit(2);
}
if (!existsSync(join(pageDir, 'index.html'))) {
  console.error(`embed_page: ${pageDir} holds no built page (index.html missing)`);
  process.exit(1);
}

function walk(dir) {
  return readdirSync(dir)
    .sort()
    .flatMap((name) => {
      const full = join(dir, name);
      return statSync(full).isDirectory() ? walk(full) : [full];
    });
}

const entries = walk(pageDir).map((file) => {
  const raw = readFileSync(file);
  const packed = packing
    ? raw
    : brotliCompressSync(raw, {
        params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: raw.length },
      });
  return { path: '/' + relative(pageDir, file).split(sep).join('/'), size: raw.length, packed };
});

const cString = (s) => JSON.stringify(s);
let out = '// Generated from the built page by host/tools/embed_page.mjs. Do not edit.\n';
out += '#include "assets/embedded_files.h"\n\nnamespace plotmarch::assets {\nnamespace {\n';
entries.forEach((e, i) => {
  const hex = [];
  for (let k = 0; k < e.packed.length; k++) hex.push('0x' + e.packed[k].toString(16).padStart(2, '0'));
  // An empty file stored as it is still needs one element: C++ has no empty arrays.
  if (hex.length === 0) hex.push('0x00');
  const lines = [];
  for (let k = 0; k < hex.length; k += 20) lines.push('    ' + hex.slice(k, k + 20).join(','));
  out += `const unsigned char kFile${i}[] = {\n${lines.join(',\n')}\n};\n`;
});
out += '}  // namespace\n\nconst EmbeddedFile kEmbeddedFiles[] = {\n';
entries.forEach((e, i) => {
  out += `    {${cString(e.path)}, kFile${i}, ${e.packed.length}, ${e.size}},\n`;
});
out += `};\nconst std::size_t kEmbeddedFileCount = ${entries.length};\n\n}  // namespace plotmarch::assets\n`;

if (!existsSync(outFile) || readFileSync(outFile, 'utf8') !== out) writeFileSync(outFile, out);
