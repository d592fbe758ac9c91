#!/usr/bin/env bash
# make python-test: the package built as a wheel, installed from it into a
# fresh virtual environment outside the tree (Debian's Python 3.11, with the
# system's NumPy, pyzbar and PIL), and tested there against the Release
# tree's tavrik-encode; then its stubs under mypy --strict.
#   run.sh RELEASE_TREE PYTHON_TREE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
release=$(cd "$1" && pwd)
mkdir -p "$2"
tree=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python=/usr/bin/python3
"$python" -m venv --system-site-packages "$work/venv"
VELMARQRCODE_BUILD_TREE="$tree" "$work/venv/bin/pip" wheel --no-build-isolation --no-deps \
  --quiet -w "$work/wheel" "$here/.."
"$work/venv/bin/pip" install --no-deps --quiet "$work"/wheel/velmarqrcode-*.whl
# From outside the tree, so that only the installed package can be imported.
cp "$here/test_velmarqrcode.py" "$here/typed_example.py" "$work/"
cd "$work"
TAVRIK_ENCODE="$release/cli/tavrik-encode" venv/bin/python -m unittest -v test_velmarqrcode 2>&1
venv/bin/python -m mypy --strict --no-incremental typed_example.py
