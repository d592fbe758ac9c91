// tavrik-encode --gs1 --gs1-digital-link against digital-link.js, a GS1
// Digital Link SDK used as a validator: zbar reads each symbol's URI back,
// digital-link.js builds the same URI from the parts of our element string
// and judges ours valid.
//   node digital_link_test.mjs TAVRIK_ENCODE NODE_MODULES_DIR
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import assert from 'node:assert/strict';

const [encoder, modules] = process.argv.slice(2);
const { DigitalLink } = createRequire(join(resolve(modules), 'x.js'))('digital-link.js');
const dir = mkdtempSync(join(tmpdir(), 'tavrik-dl-'));

// Element string, stem, then the parts as the dictionary places them:
// the primary key, its qualifiers in dlpkey order (pairs: a JavaScript
// object would put numeric keys in numeric order), the data attributes.
const cases = [
  ['(01)09501101530003', '', { '01': '09501101530003' }, [], {}],
  ['(01)09501101530003(17)250101(10)ABC(21)S1', 'https://example.com',
    { '01': '09501101530003' }, [['10', 'ABC'], ['21', 'S1']], { '17': '250101' }],
  ['(21)S(01)09501101530003(22)V', '', { '01': '09501101530003' }, [['22', 'V'], ['21', 'S']], {}],
  ['(00)106141412345678908(3303)000100', '', { '00': '106141412345678908' }, [], { '3303': '000100' }],
  ['(414)0614141000005(254)A1', '', { '414': '0614141000005' }, [['254', 'A1']], {}],
  // The dictionary wins: (8004) X..30,gcppos1 holds this GIAI, and
  // digital-link.js, whose own grammar matches the URI, still calls it
  // invalid.
  ['(8004)0614141ABC', '', { '8004': '0614141ABC' }, [], {}, 'digital-link.js refuses GIAI'],
  ['(253)0614141000005X1', '', { '253': '0614141000005X1' }, [], {}],
];

let passed = 0;
try {
  for (const [text, stem, identifier, keyQualifiers, attributes, disagrees] of cases) {
    const png = join(dir, 's.png');
    const option = stem ? `--gs1-digital-link=${stem}` : '--gs1-digital-link';
    execFileSync(encoder, ['--gs1', option, '-o', png, '--', text]);
    const read = execFileSync('zbarimg', ['--raw', '-q', png], { stdio: ['ignore', 'pipe', 'ignore'] })
      .toString().trim();
    const theirs = DigitalLink({ domain: stem || 'https://id.gs1.org', identifier,
      keyQualifiers: Object.fromEntries(keyQualifiers),
      keyQualifiersOrder: keyQualifiers.map(([ai]) => ai), attributes });
    assert.equal(read, theirs.toWebUriString(), text);
    assert.equal(DigitalLink(read).isValid(), !disagrees, `${text}: ${read}`);
    ++passed;
  }
  // Refused by both: qualifiers out of dlpkey order, two keys.
  for (const uri of ['https://id.gs1.org/01/09501101530003/21/S/10/ABC',
    'https://id.gs1.org/01/09501101530004']) {
    let ours = 0;
    try {
      execFileSync(encoder, ['--gs1', '-o', join(dir, 'r.png'), '--', uri], { stdio: 'pipe' });
    } catch (e) {
      ours = e.status;
    }
    assert.equal(ours, 2, uri);
    assert.equal(DigitalLink(uri).isValid(), false, uri);
    ++passed;
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
console.log(`${passed} passed, 0 failed`);
