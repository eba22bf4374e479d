#!/usr/bin/env python3
"""Writes the golden profile and saved-game files the store tests compare against.

The layout is written out here field by field, apart from the C++ serialisers, so the
tests check the code against an independent reading of the formats."""
import struct
from pathlib import Path


def fnv1(data: bytes) -> int:
    h = 0x811C9DC5
    for b in data:
        h = (h * 0x01000193) & 0xFFFFFFFF
        h ^= b
    return h


def sealed(part: bytes) -> bytes:
    return part + struct.pack('<I', fnv1(part))


def name_record() -> bytes:
    text = b'Golden Tester'.ljust(33, b'\0')
    return text + bytes([0xAB, 0xCD, 0xEF]) + struct.pack('<ii', 0, 2)


def settings_block() -> bytes:
    block = bytearray((i * 7) & 0xFF for i in range(4136))
    block[0:2] = b'\x01\x02'
    block[4:8] = struct.pack('<i', 3)
    return bytes(block)


def data_record() -> bytes:
    out = struct.pack('<10H', 12, 7, 19, 3, 5, 0, 4, 10, 33, 120)
    out += struct.pack('<16H', *range(100, 116))
    out += struct.pack('<16f', *[i * 1.5 for i in range(16)])
    out += struct.pack('<H', 65535) + b'\x5A\xA5'
    out += struct.pack('<3f', 3600.25, -1.0, 2.5)
    out += bytes([7, 3])
    out += struct.pack('<6H', 1, 2, 3, 4, 5, 6)
    out += bytes([84, 86, 9, 2]) + b'\x11\x22'
    out += struct.pack('<4I', 0xDEADBEEF, 0x5, 0x80000001, 0xFFFF)
    out += struct.pack('<32I', *[(0b10 if i % 3 else 0b11) << (2 * (i % 4)) for i in range(32)])
    out += struct.pack('<2I', 0x0FFF, 0x7FFFFFFF)
    out += bytes(range(32)) + bytes(range(255, 223, -1))
    out += struct.pack('<3i', 1600, 1712, -20)
    assert len(out) == 380
    return out


def profile_file() -> bytes:
    out = sealed(name_record()) + sealed(settings_block()) + sealed(data_record()) + b'\0' * 4
    assert len(out) == 4576
    return out


def save_file() -> bytes:
    image = bytearray(1792)
    image[0:4] = b'TOLM'
    image[4:6] = struct.pack('<H', 1)
    image[6:8] = b'\x11\x22'
    for slot in range(2):
        base = 8 + slot * 892
        image[base:base + 892] = bytes(((i + slot * 31) * 13) & 0xFF for i in range(892))
    image[8 + 880:8 + 882] = struct.pack('<H', 892)
    out = sealed(bytes(image))
    assert len(out) == 1796
    return out


here = Path(__file__).parent
(here / 'game_prof.sav').write_bytes(profile_file())
(here / 'game_data.sav').write_bytes(save_file())
