"""Writes velmarqrcode's type stubs from the built package.
    write_stubs.py FOLDER_ABOVE_THE_PACKAGE OUTPUT.pyi"""

import sys

sys.path.insert(0, sys.argv[1])
import velmarqrcode  # noqa: E402
from velmarqrcode import _stubs  # noqa: E402

with open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write(_stubs.stub_text(velmarqrcode))
