"""A resource's content as the server stores it, read back to its text: a
compressed stream (core/Compress.h: a method byte, a 32-bit length, the
bytes) holding the bytes as they are (method 0) or imploded (method 2, the
PKWARE Data Compression Library's format with binary literals). A walk
reads what the server holds without the program's help: cvclient brings the
stored bytes, this reads them.
"""
import struct

# The implode format's Huffman codes, as lengths in compact runs (a byte:
# the count less one above, the bit length below).
_LENGTH_RUNS = [2, 35, 36, 53, 38, 23]
_DISTANCE_RUNS = [2, 20, 53, 230, 247, 151, 248]
_LENGTH_BASE = [3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264]
_LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8]
_MAX_BITS = 13
_END_LENGTH = 519


class _Bits:
    """The input read a few bits at a time, lowest bit first."""

    def __init__(self, data):
        self.data, self.at, self.buffer, self.count = data, 0, 0, 0

    def take(self, need):
        while self.count < need:
            if self.at >= len(self.data):
                raise ValueError("the imploded bytes end early")
            self.buffer |= self.data[self.at] << self.count
            self.at += 1
            self.count += 8
        value = self.buffer & ((1 << need) - 1)
        self.buffer >>= need
        self.count -= need
        return value


def _code(runs):
    """The canonical code of the lengths: symbols per length, and the
    symbols in code order."""
    lengths = []
    for run in runs:
        lengths += [run & 15] * ((run >> 4) + 1)
    counts = [0] * (_MAX_BITS + 1)
    for length in lengths:
        counts[length] += 1
    offsets = [0] * (_MAX_BITS + 2)
    for length in range(1, _MAX_BITS + 1):
        offsets[length + 1] = offsets[length] + counts[length]
    symbols = [0] * len(lengths)
    for symbol, length in enumerate(lengths):
        if length:
            symbols[offsets[length]] = symbol
            offsets[length] += 1
    return counts, symbols


def _decode(bits, code):
    # The format stores each code's bits inverted.
    counts, symbols = code
    value = first = index = 0
    for length in range(1, _MAX_BITS + 1):
        value |= bits.take(1) ^ 1
        if value < first + counts[length]:
            return symbols[index + value - first]
        index += counts[length]
        first = (first + counts[length]) << 1
        value <<= 1
    raise ValueError("no code of that length")


_LENGTHS = _code(_LENGTH_RUNS)
_DISTANCES = _code(_DISTANCE_RUNS)


def explode(data):
    """The bytes imploded into `data`."""
    bits = _Bits(data)
    coded, dictionary = bits.take(8), bits.take(8)
    if coded != 0:
        raise ValueError("coded literals: the program implodes with binary ones")
    if dictionary not in (4, 5, 6):
        raise ValueError(f"a dictionary size code of {dictionary}")
    out = bytearray()
    while True:
        if not bits.take(1):
            out.append(bits.take(8))
            continue
        symbol = _decode(bits, _LENGTHS)
        length = _LENGTH_BASE[symbol] + bits.take(_LENGTH_EXTRA[symbol])
        if length == _END_LENGTH:
            return bytes(out)
        low = 2 if length == 2 else dictionary
        distance = (_decode(bits, _DISTANCES) << low) + bits.take(low) + 1
        if distance > len(out):
            raise ValueError("a copy from before the start")
        for _ in range(length):
            out.append(out[-distance])


def expand(stored):
    """The content of a compressed stream (the bytes the server keeps)."""
    if len(stored) < 5:
        raise ValueError(f"{len(stored)} bytes are no compressed stream")
    method, size = stored[0], struct.unpack("<i", stored[1:5])[0]
    body = stored[5:5 + size]
    if len(body) != size:
        raise ValueError(f"the stream says {size} bytes, {len(body)} follow")
    if method == 0:
        return body
    if method == 2:
        return explode(body)
    raise ValueError(f"compression method {method}")


def stored(content):
    """`content` as a compressed stream holding the bytes as they are."""
    return bytes([0]) + struct.pack("<i", len(content)) + content
