// Bundles a page's ES module graph into one asset, so that the page loads
// with one request instead of one per module along its import chains (each
// request of the page scheme waits for the UI thread, which is at its
// busiest while the windows start).
//
//   node tools/pagebundle/build.mjs OUT_DIR
//
// OUT_DIR is laid out like web/ (the build's generated front-end files):
// each bundle lands beside its entry module as NAME.bundle.js, and
// OUT_DIR/.bundles.json tells the asset table's builder which page's module
// script to point at which bundle. The source modules stay in the table at
// their own paths (other pages and the tests load them as they are).
// A module's `import.meta.url` keeps meaning that module's own address
// inside the bundle, so the files it finds beside itself are found as before.
import { build } from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const web = path.join(root, 'web');

// page (its key) → its module script's src and the entry module it names.
const BUNDLES = [
  {
    page: '/pages/pets/cat/desktop/cat-desktop.html',
    src: './cat-overlay.js',
    entry: 'pages/pets/cat/desktop/cat-overlay.js',
  },
];

const keyOf = (file) => '/' + path.relative(web, file).split(path.sep).join('/');

// Absolute imports ("/vendor/...") and anything outside web/ stay requests of
// their own, resolved by the page at run time.
const pageModules = {
  name: 'page-modules',
  setup(b) {
    b.onResolve({ filter: /^\// }, (args) =>
      args.kind === 'entry-point' ? undefined : { path: args.path, external: true },
    );
    b.onLoad({ filter: /\.m?js$/ }, async (args) => {
      const text = await fs.promises.readFile(args.path, 'utf8');
      if (!text.includes('import.meta.url')) return { contents: text, loader: 'js' };
      const own = `new URL(${JSON.stringify(keyOf(args.path))}, location.href).href`;
      return { contents: text.replaceAll('import.meta.url', own), loader: 'js' };
    });
  },
};

async function bundle(out) {
  const manifest = {};
  for (const { page, src, entry } of BUNDLES) {
    const name = entry.replace(/\.js$/, '.bundle.js');
    const outfile = path.join(out, name);
    const result = await build({
      entryPoints: [path.join(web, entry)],
      outfile,
      bundle: true,
      format: 'esm',
      platform: 'browser',
      target: 'chrome102',
      charset: 'utf8',
      legalComments: 'inline',
      logLevel: 'warning',
      plugins: [pageModules],
      write: false,
    });
    const bytes = result.outputFiles[0].contents;
    fs.mkdirSync(path.dirname(outfile), { recursive: true });
    const old = fs.existsSync(outfile) ? fs.readFileSync(outfile) : null;
    if (!old || !Buffer.from(bytes).equals(old)) fs.writeFileSync(outfile, bytes);
    manifest[page] = { [src]: './' + path.basename(name) };
  }
  const list = path.join(out, '.bundles.json');
  const text = JSON.stringify(manifest, null, 2) + '\n';
  if (!fs.existsSync(list) || fs.readFileSync(list, 'utf8') !== text) fs.writeFileSync(list, text);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (!out) {
    console.error('usage: node tools/pagebundle/build.mjs OUT_DIR');
    process.exit(2);
  }
  await bundle(path.resolve(out));
}
