"""What a typed caller writes; mypy --strict checks it against the stubs."""

import io

import velmarqrcode


def label(text: str) -> bytes:
    symbol = velmarqrcode.make(text, level="M", symbol="qr", boost=True, quiet_zone=4)
    rows: tuple[bytes, ...] = symbol.matrix
    assert len(rows) == symbol.height
    payload: int = symbol.facts["payloadSize"]
    assert payload >= 0
    out = io.BytesIO()
    symbol.save(out, kind="png", scale=3, dark="#202020")
    return out.getvalue()


def parts(text: str) -> list[str]:
    return [s.svg_inline() for s in velmarqrcode.make_sequence(text, parts=2)]


def safely(text: str) -> int:
    try:
        return velmarqrcode.make(text).version
    except velmarqrcode.DataOverflowError as error:
        return error.capacity - error.payload_size


failures: list[velmarqrcode.Failure] = velmarqrcode.save_all(["a", "b"], "/tmp/{n}.png")
