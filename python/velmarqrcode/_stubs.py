"""The type stubs of velmarqrcode, written from the library's tables as the
module holds them, so that they cannot drift from it."""

from __future__ import annotations

from typing import Any


def _literal(names: Any) -> str:
    return "Literal[" + ", ".join(repr(n) for n in names) + "]"


def _flag_options(package: Any) -> list[str]:
    rows = []
    for name, (_bit, default, _needs) in package._FLAGS.items():
        kind = "bool | str" if name == "gs1_digital_link" else "bool"
        rows.append(f"{name}: {kind} = {default!r}")
    return rows


def stub_text(package: Any) -> str:
    """The .pyi for the package as imported."""
    errors = [cls for cls in package._ERRORS.values() if cls is not package.DataOverflowError]
    options = [
        "encoding: Encoding | None = None",
        "level: Level | None = None",
        "symbol: SymbolName | None = None",
        "version: int | str | None = None",
        "mask: int | None = None",
        "height: int | None = None",
        "quiet_zone: int | None = None",
        *_flag_options(package),
    ]
    opts = ", ".join(options)
    style = 'scale: int = 4, dark: Colour = "#000000", light: Colour = "#ffffff"'
    lines = [
        "# Written by velmarqrcode._stubs from the library's tables; do not edit.",
        "import os",
        "from typing import IO, Any, Literal, NamedTuple, TypedDict",
        "",
        f"__version__: str",
        f"Encoding = {_literal(package.ENCODINGS)}",
        f"Level = {_literal(sorted(package._LEVEL_BITS))}",
        f"SymbolName = {_literal(package.SYMBOLS)}",
        f"Kind = {_literal(package.FORMATS)}",
        "Colour = str | tuple[int, int, int] | tuple[int, int, int, int]",
        "",
        "Facts = TypedDict('Facts', {" + ", ".join(f"{f!r}: int" for f in package.FACTS) + "})",
        "",
        "ENCODINGS: tuple[str, ...]",
        "SYMBOLS: tuple[str, ...]",
        "FACTS: tuple[str, ...]",
        "MODES: tuple[str, ...]",
        "REASONS: tuple[str, ...]",
        "REASON_ITEMS: tuple[str, ...]",
        "FORMATS: tuple[str, ...]",
        "DEFAULT_ENCODING: str",
        "",
        "class Symbol:",
        "    @property",
        "    def width(self) -> int: ...",
        "    @property",
        "    def height(self) -> int: ...",
        "    @property",
        "    def quiet_zone(self) -> int: ...",
        "    @property",
        "    def version(self) -> int: ...",
        "    @property",
        "    def size_name(self) -> str: ...",
        "    @property",
        "    def mask(self) -> int: ...",
        "    @property",
        "    def level(self) -> Level: ...",
        "    @property",
        "    def symbol(self) -> SymbolName: ...",
        "    @property",
        "    def facts(self) -> Facts: ...",
        "    @property",
        "    def matrix(self) -> tuple[bytes, ...]: ...",
        "    def __buffer__(self, flags: int) -> memoryview: ...",
        "    def save(self, out: str | os.PathLike[str] | IO[bytes], kind: Kind | None = None, "
        f"{style}, dpi: int = 0) -> None: ...",
        f"    def svg_inline(self, {style}) -> str: ...",
        f"    def png_data_uri(self, {style}) -> str: ...",
        "    def terminal(self, invert: bool = False) -> str: ...",
        "    def _repr_svg_(self) -> str: ...",
        "    def _repr_png_(self) -> bytes: ...",
        "",
        "class EncodeError(ValueError):",
        "    code: str",
        "    facts: dict[str, int]",
        "    item: str",
        "    value: int",
        "    minimum: int",
        "    maximum: int",
        "    position: int",
        "",
        "class OptionError(ValueError): ...",
        "",
        *[f"class {cls.__name__}(EncodeError): ..." for cls in errors],
        "",
        f"class DataOverflowError({package._error_name('TOO_LONG')}):",
        "    @property",
        "    def payload_size(self) -> int: ...",
        "    @property",
        "    def capacity(self) -> int: ...",
        "",
        "class Failure(NamedTuple):",
        "    number: int",
        "    path: str",
        "    reason: str",
        "",
        f"def make(text: str | bytes, *, {opts}) -> Symbol: ...",
        f"def make_sequence(text: str | bytes, parts: int = 0, *, {opts}) -> tuple[Symbol, ...]: ...",
        "def save_all(texts: Any, pattern: str | os.PathLike[str], *, kind: Kind | None = None, "
        f"{style}, dpi: int = 0, {opts}) -> list[Failure]: ...",
    ]
    return "\n".join(lines) + "\n"
