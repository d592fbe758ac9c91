// The functions of JavaScript files, as TypeScript's parser reads them: one
// line "NAME FIRST_LINE LINES" per function, method, accessor or arrow
// function, counted from its first line to its last. Used by
// function_lengths.py; needs web/node_modules (npm ci in web/).
//   node js_function_lengths.mjs ROOT FILE...
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';

const [root, ...files] = process.argv.slice(2);
const ts = createRequire(resolve(root, 'web', 'package.json'))('typescript');

const FUNCTIONS = new Set([ts.SyntaxKind.FunctionDeclaration, ts.SyntaxKind.FunctionExpression,
  ts.SyntaxKind.ArrowFunction, ts.SyntaxKind.MethodDeclaration, ts.SyntaxKind.Constructor,
  ts.SyntaxKind.GetAccessor, ts.SyntaxKind.SetAccessor]);

// A function's own name, or that of what it is assigned to.
function nameOf(node) {
  if (node.name !== undefined) return node.name.getText();
  if (node.kind === ts.SyntaxKind.Constructor) return 'constructor';
  const { parent } = node;
  if (parent.name !== undefined && ts.isVariableDeclaration(parent)) return parent.name.getText();
  if (ts.isPropertyAssignment(parent)) return parent.name.getText();
  return 'lambda';
}

for (const file of files) {
  const source = ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.Latest, true);
  const lineOf = (at) => source.getLineAndCharacterOfPosition(at).line + 1;
  const visit = (node) => {
    if (FUNCTIONS.has(node.kind)) {
      const first = lineOf(node.getStart(source));
      console.log(`${nameOf(node)} ${first} ${lineOf(node.getEnd()) - first + 1}`);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
}
