// Fails unless the lint rejects every file in lint-fixtures/ with the rule
// named in its "lint-expect:" line, so the layer and cycle rules cannot be
// switched off by a configuration change without a failing check.
// Usage: node scripts/check-lint-fixtures.mjs
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';

const uiDir = fileURLToPath(new URL('..', import.meta.url));
const fixtureDir = join(uiDir, 'lint-fixtures');

const fixtures = readdirSync(fixtureDir, { recursive: true, withFileTypes: true })
  .filter((d) => d.isFile() && /\.tsx?$/.test(d.name))
  .map((d) => join(d.parentPath, d.name));
if (fixtures.length === 0) {
  console.error(`check-lint-fixtures: no fixtures in ${fixtureDir}`);
  process.exit(1);
}

const failures = [];
const expected = new Map();
for (const file of fixtures) {
  const rule = /lint-expect:\s*(\S+)/.exec(readFileSync(file, 'utf8'))?.[1];
  if (rule) expected.set(file, rule);
  else failures.push(`${relative(uiDir, file)}: no "lint-expect:" line`);
}

// The fixtures are ignored by the normal lint run; here they are linted on purpose.
const eslint = new ESLint({ cwd: uiDir, ignore: false });
for (const result of await eslint.lintFiles([...expected.keys()])) {
  const rule = expected.get(result.filePath);
  const hit = result.messages.some((m) => m.ruleId === rule && m.severity === 2);
  if (!hit) {
    const seen = result.messages.map((m) => m.ruleId ?? m.message).join(', ') || 'nothing';
    failures.push(`${relative(uiDir, result.filePath)}: expected ${rule}, lint reported ${seen}`);
  }
}

if (failures.length) {
  console.error(`check-lint-fixtures: the lint let these through:\n  ${failures.join('\n  ')}`);
  process.exit(1);
}
console.log(`check-lint-fixtures: ${expected.size} fixtures rejected as expected`);
