// Fails when a production build carries the e2e bridge hook.
// Usage: node scripts/check-no-test-hooks.mjs <dist folder>
import { readdirSync, readFileSync, existsSync } from 'node:fs';
import { join, resolve } from 'node:path';

const HOOK = '__TVK_BRIDGE__';
const dist = resolve(process.argv[2] ?? 'dist');

// An empty or missing folder would pass vacuously.
if (!existsSync(join(dist, 'index.html'))) {
  console.error(`check:no-test-hooks: ${dist}/index.html not found; run the build first`);
  process.exit(1);
}

const files = readdirSync(dist, { recursive: true, withFileTypes: true })
  .filter((d) => d.isFile())
  .map((d) => join(d.parentPath, d.name));
const offenders = files.filter((f) => readFileSync(f).includes(HOOK));

if (offenders.length) {
  console.error(`check:no-test-hooks: ${HOOK} found in:\n  ${offenders.join('\n  ')}`);
  process.exit(1);
}
console.log(`check:no-test-hooks: ${files.length} files in ${dist}, no ${HOOK}`);
