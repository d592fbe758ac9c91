"""QR Code, Micro QR and rMQR symbols from the Velmar encoder.

Every name, option, reason and fact comes from the library's tables
(``_velmarqrcode.tables()``); this module keeps no list of its own.
"""

from __future__ import annotations

import base64
import os
import re
from typing import Any, NamedTuple

from . import _velmarqrcode as _native
from ._velmarqrcode import Symbol

__version__: str = _native.__version__

_TABLES = _native.tables()
ENCODINGS: tuple[str, ...] = tuple(_TABLES["encodings"])
SYMBOLS: tuple[str, ...] = tuple(f["name"] for f in _TABLES["families"])
FACTS: tuple[str, ...] = tuple(_TABLES["facts"])
MODES: tuple[str, ...] = tuple(_TABLES["modes"])
REASONS: tuple[str, ...] = tuple(_TABLES["reasons"])
REASON_ITEMS: tuple[str, ...] = tuple(_TABLES["reason_items"])
FORMATS: tuple[str, ...] = tuple(f for f in _TABLES["formats"] if f != "rgba")
# Level letters by their format bits.
_LEVEL_BITS = {name: bits for bits, name in enumerate(_TABLES["levels"])}
_FAMILIES = {f["name"]: (number, f) for number, f in enumerate(_TABLES["families"])}


def _snake(name: str) -> str:
    return re.sub(r"(?<=[a-z0-9])([A-Z])", r"_\1", name).lower()


# The request's on/off options, as make() takes them: bit, default, needs.
_FLAGS = {
    _snake(name): (1 << place, default, _snake(needs))
    for place, (name, default, needs) in enumerate(_TABLES["flags"])
}

# The options that carry code units up to 0xFF as they are (ordinals 0 to 3
# of the library's enumeration: auto, numeric, alphanumeric, Latin-1), so
# bytes stay the bytes they are; the last of them is the default for bytes.
_BYTE_ENCODINGS = ENCODINGS[:4]

# The library's option that never loses a character, as the npm package's
# default.
DEFAULT_ENCODING: str = ENCODINGS[ENCODINGS.index("lossless")]


class EncodeError(ValueError):
    """A text or request the library refuses: its reason's code and numbers."""

    code: str

    def __init__(self, message: str, facts: dict[str, int]) -> None:
        super().__init__(message)
        self.facts = facts
        self.item: str = REASON_ITEMS[facts.get("reasonItem", 0)]
        self.value: int = facts.get("reasonValue", 0)
        self.minimum: int = facts.get("reasonMin", 0)
        self.maximum: int = facts.get("reasonMax", 0)
        self.position: int = facts.get("reasonPosition", -1)


def _error_name(code: str) -> str:
    return "".join(word.capitalize() for word in code.split("_")) + "Error"


_ERRORS: dict[str, type[EncodeError]] = {
    code: type(_error_name(code), (EncodeError,), {"code": code, "__module__": __name__})
    for code in REASONS[1:]
}
globals().update({cls.__name__: cls for cls in _ERRORS.values()})


class DataOverflowError(_ERRORS["TOO_LONG"]):  # type: ignore[misc,valid-type]
    """The text is larger than what the request allows holds."""

    @property
    def payload_size(self) -> int:
        return self.value

    @property
    def capacity(self) -> int:
        return self.maximum


_ERRORS["TOO_LONG"] = DataOverflowError


class OptionError(ValueError):
    """An option's name or value the binding does not know."""


def _raise_refusal(facts: list[int], message: str) -> None:
    # A Digital Link refused before any encoding has no facts: a GS1 fault.
    named = dict(zip(FACTS, facts)) if facts else {}
    code = REASONS[named["reason"]] if named.get("reason") else "GS1_FAULT"
    raise _ERRORS[code](message, named)


def _choice(kind: str, value: Any, names: Any) -> int:
    if not isinstance(value, str):
        raise TypeError(f"{kind} must be a str, not {type(value).__name__}")
    table = list(names)
    if value.lower() not in table:
        raise OptionError(f"no {kind} {value!r}: one of {', '.join(table)}")
    return table.index(value.lower())


def _level(value: Any) -> int:
    if not isinstance(value, str):
        raise TypeError(f"level must be a str, not {type(value).__name__}")
    if value.upper() not in _LEVEL_BITS:
        raise OptionError(f"no level {value!r}: one of {', '.join(sorted(_LEVEL_BITS))}")
    return _LEVEL_BITS[value.upper()]


def _whole(kind: str, value: Any, default: int) -> int:
    if value is None:
        return default
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{kind} must be an int, not {type(value).__name__}")
    return value


def _size(version: Any, family: int, symbol: Any) -> tuple[int, int, int]:
    """(family, version, rMQR height) of a version given as a number or a name."""
    if version is None or isinstance(version, int) and not isinstance(version, bool):
        return family, version or 0, 0
    if not isinstance(version, str):
        raise TypeError(f"version must be an int or a str, not {type(version).__name__}")
    found = _native.size_from_name(version)
    if found is None:
        raise OptionError(f"no size {version!r}")
    if symbol is not None and found[0] != family:
        raise OptionError(f"{version!r} is not a size of {SYMBOLS[family]!r}")
    return found[0], found[1], 0


def _flags(options: dict[str, Any]) -> tuple[int, str]:
    flags, stem = 0, ""
    for name, (bit, default, needs) in _FLAGS.items():
        value = options.pop(name, default)
        if isinstance(value, str) and name == "gs1_digital_link":
            stem, value = value, True
        if not isinstance(value, bool):
            raise TypeError(f"{name} must be a bool")
        if value != default:
            if needs and not options.get(needs, False) and not flags & _FLAGS[needs][0]:
                raise OptionError(f"{name} needs {needs}=True")
            flags |= bit
    return flags, stem


def _args(text: Any, options: dict[str, Any]) -> tuple[Any, ...]:
    options = dict(options)
    symbol = options.pop("symbol", None)
    family = _choice("symbol", symbol, SYMBOLS) if symbol is not None else 0
    family, version, height = _size(options.pop("version", None), family, symbol)
    height = _whole("height", options.pop("height", None), height)
    encoding = options.pop("encoding", None)
    if encoding is None:
        encoding = _BYTE_ENCODINGS[-1] if isinstance(text, bytes) else DEFAULT_ENCODING
    elif isinstance(text, bytes) and encoding not in _BYTE_ENCODINGS:
        raise OptionError(f"bytes go into the symbol as they are: encoding {encoding!r} does not apply")
    level = options.pop("level", None)
    level_bits = -1 if level is None else _level(level)
    mask = _whole("mask", options.pop("mask", None), -1)
    quiet_zone = _whole("quiet_zone", options.pop("quiet_zone", None), -1)
    flags, stem = _flags(options)
    if options:
        raise TypeError(f"unexpected option {next(iter(options))!r}")
    if not isinstance(text, (str, bytes)):
        raise TypeError(f"text must be str or bytes, not {type(text).__name__}")
    return (_choice("encoding", encoding, ENCODINGS), level_bits, quiet_zone, family, version,
            mask, flags, height, stem)


def make(text: str | bytes, **options: Any) -> Symbol:
    """The symbol of text; see the stubs for the options."""
    symbols, facts, refusal = _native.encode(text, _args(text, options))
    if not symbols:
        _raise_refusal(facts, refusal)
    return symbols[0]


def make_sequence(text: str | bytes, parts: int = 0, **options: Any) -> tuple[Symbol, ...]:
    """The text over 2 to 16 QR symbols (structured append); parts 0: the fewest."""
    parts = _whole("parts", parts, 0)
    symbols, facts, refusal = _native.encode(text, _args(text, options), parts)
    if not symbols:
        _raise_refusal(facts, refusal)
    return tuple(symbols)


_HEX = re.compile(r"#?([0-9a-fA-F]{6}|[0-9a-fA-F]{8})")


def _colour(name: str, value: Any) -> int:
    """ARGB of "#RRGGBB", "#RRGGBBAA" or (r, g, b[, a])."""
    if isinstance(value, str):
        m = _HEX.fullmatch(value)
        if m is None:
            raise OptionError(f"{name} must be #RRGGBB or #RRGGBBAA, not {value!r}")
        digits = m.group(1) + ("ff" if len(m.group(1)) == 6 else "")
        rgba = int(digits, 16)
        return ((rgba & 0xFF) << 24) | (rgba >> 8)
    if isinstance(value, tuple) and len(value) in (3, 4) and all(isinstance(c, int) and 0 <= c <= 255 for c in value):
        r, g, b, a = (*value, 255)[:4]
        return (a << 24) | (r << 16) | (g << 8) | b
    raise TypeError(f"{name} must be a str #RRGGBB or a tuple (r, g, b[, a])")


def _style(scale: Any, dark: Any, light: Any, dpi: Any, invert: bool = False) -> tuple[Any, ...]:
    return (_whole("scale", scale, 4), _colour("dark", dark), _colour("light", light),
            _whole("dpi", dpi, 0), invert)


def _kind_of(target: Any, kind: str | None) -> str:
    if kind is None:
        name = os.fspath(target) if isinstance(target, (str, os.PathLike)) else getattr(target, "name", "")
        kind = os.path.splitext(str(name))[1][1:]
        if not kind:
            raise OptionError("no kind given, and the file's name has no extension to tell it")
    return FORMATS[_choice("kind", kind, FORMATS)]


def _save(self: Symbol, out: Any, kind: str | None = None, scale: int = 4,
          dark: Any = "#000000", light: Any = "#ffffff", dpi: int = 0) -> None:
    """Writes the picture: a path atomically, as tavrik-encode writes it (OSError with its
    reason when it cannot), or to a binary file."""
    kind = _kind_of(out, kind)
    style = _style(scale, dark, light, dpi)
    if isinstance(out, (str, os.PathLike)):
        self._save_path(os.fsdecode(out), kind, style)
    else:
        out.write(self._picture(kind, style))


def _svg_inline(self: Symbol, scale: int = 4, dark: Any = "#000000", light: Any = "#ffffff") -> str:
    """The SVG document without its XML declaration, for an HTML page."""
    svg: str = self._picture("svg", _style(scale, dark, light, 0)).decode()
    return re.sub(r"^<\?xml[^>]*\?>\s*", "", svg)


def _png_data_uri(self: Symbol, scale: int = 4, dark: Any = "#000000", light: Any = "#ffffff") -> str:
    png = self._picture("png", _style(scale, dark, light, 0))
    return "data:image/png;base64," + base64.b64encode(png).decode()


def _terminal(self: Symbol, invert: bool = False) -> str:
    """The symbol in half blocks, as tavrik-encode draws it on a terminal."""
    text: str = self._picture("txt", _style(1, "#000000", "#ffffff", 0, invert)).decode()
    return text


def _repr(self: Symbol) -> str:
    return (f"<velmarqrcode.Symbol {self.symbol} {self.size_name} level {self.level} "
            f"mask {self.mask}, {self.width}x{self.height}>")


Symbol.save = _save  # type: ignore[attr-defined]
Symbol.svg_inline = _svg_inline  # type: ignore[attr-defined]
Symbol.png_data_uri = _png_data_uri  # type: ignore[attr-defined]
Symbol.terminal = _terminal  # type: ignore[attr-defined]
Symbol._repr_svg_ = _svg_inline  # type: ignore[attr-defined]
Symbol._repr_png_ = lambda self: self._picture("png", _style(4, "#000000", "#ffffff", 0))  # type: ignore[attr-defined]
Symbol.__repr__ = _repr  # type: ignore[method-assign]


class Failure(NamedTuple):
    """A text save_all did not write: its number ({n}), its path, why."""

    number: int
    path: str
    reason: str


def save_all(texts: Any, pattern: str | os.PathLike[str], *, kind: str | None = None,
             scale: int = 4, dark: Any = "#000000", light: Any = "#ffffff", dpi: int = 0,
             **options: Any) -> list[Failure]:
    """One picture per text, to pattern with {n} (or {n:W}) its number from 1, on every core."""
    pattern = os.fspath(pattern)
    texts = list(texts)
    for text in texts:
        if not isinstance(text, (str, bytes)):
            raise TypeError(f"every text must be str or bytes, not {type(text).__name__}")
    args = _args(texts[0] if texts else "", options)
    kind = _kind_of(pattern, kind)
    failures = _native.save_all(texts, pattern, args, kind, _style(scale, dark, light, dpi))
    return [Failure(*f) for f in failures]


__all__ = [
    "DEFAULT_ENCODING", "ENCODINGS", "FACTS", "FORMATS", "MODES", "REASONS", "REASON_ITEMS",
    "SYMBOLS", "DataOverflowError", "EncodeError", "Failure", "OptionError", "Symbol", "make",
    "make_sequence", "save_all", *(cls.__name__ for cls in _ERRORS.values() if cls is not DataOverflowError),
]
