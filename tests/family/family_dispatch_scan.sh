#!/bin/bash
# Fails where code outside the description files asks which family it
# serves: a switch over a family, a case or a comparison naming a family's
# enumerator, or a ?: choosing by family. The descriptions (qrcode/QRFamily,
# MicroQR, RMQR and the registry) answer every such question; see
# qrcode/README.md. Fails too where a family's header declares again a
# question the description answers (one of its fields): the row is the one
# interface, and the header keeps only what is that family's own.
# Usage: family_dispatch_scan.sh SOURCE_DIR
set -u
cd "$1" || exit 2
description='^qrcode/(QRFamily|MicroQR|RMQR|FamilyRegistry)\.(h|cpp):'
family='(velmar::)?sf(QR|MicroQR|RMQR)\b'
patterns=(
  "switch *\([^)]*[Ff]amily"
  "case +$family"
  "[=!]= *$family"
  "$family *[=!]="
  "\?.*(T(MicroQR|RMQR)::|$family)"
)
found=0
for p in "${patterns[@]}"; do
  hits=$(grep -rnE --include='*.cpp' --include='*.h' "$p" qrcode cli web/wasm app picture clipboard common |
    grep -vE "$description" | grep -vE '^[^:]+:[0-9]+: *//')
  if [[ -n $hits ]]; then
    echo "asks the family ($p):"
    echo "$hits"
    found=1
  fi
done
fields=$(grep -oE '\(\*[A-Za-z]+\)' qrcode/SymbolFamily.h | tr -d '(*)' | paste -sd'|')
constants=$(grep -oE '^  int32_t [A-Za-z]+;' qrcode/SymbolFamily.h | sed -E 's/ *int32_t ([A-Za-z]+);/\1/' |
  paste -sd'|')
[[ -n $fields && -n $constants ]] || { echo "no fields found in qrcode/SymbolFamily.h" >&2; exit 2; }
hits=$(grep -nE "\b($fields) *\(|\bk($constants)\b" qrcode/QRFamily.h qrcode/MicroQR.h qrcode/RMQR.h |
  grep -vE '^[^:]+:[0-9]+: *//')
if [[ -n $hits ]]; then
  echo "declares again what the description answers (its fields and constants):"
  echo "$hits"
  found=1
fi
[[ $found -eq 0 ]] && echo "no family asked outside the descriptions"
exit $found
