"""bench/wasm_sizes.py, the listing of where a WebAssembly module's bytes go,
on a small module of known sizes built here byte by byte: an imported
function (which takes the first index, so that the names of the module's own
are found past it), two functions of 11 and 31 bytes of code with their
names, and every section's size as the file holds it."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "wasm_sizes.py")


def section(kind, payload):
    """A section: its id, its size (under 128 bytes, one byte of LEB128) and its payload."""
    assert len(payload) < 128
    return bytes([kind, len(payload)]) + payload


def name(text):
    return bytes([len(text)]) + text.encode()


def body(nops):
    """A function's code: no locals, `nops` nops and its end; with its size before it."""
    code = bytes([0]) + bytes([0x01] * nops) + bytes([0x0B])
    return bytes([len(code)]) + code


SECTIONS = [
    ("type", section(1, bytes([1, 0x60, 0, 0]))),                           # () -> ()
    ("import", section(2, bytes([1]) + name("m") + name("f") + bytes([0, 0]))),  # function 0
    ("function", section(3, bytes([2, 0, 0]))),                            # functions 1 and 2
    ("code", section(10, bytes([2]) + body(8) + body(28))),                # 11 and 31 bytes
    ("custom name", section(0, name("name") + bytes([1, 15, 2]) + bytes([1]) + name("small") +
                                bytes([2]) + name("large"))),
]
MODULE = b"\0asm" + bytes([1, 0, 0, 0]) + b"".join(data for _, data in SECTIONS)


class wasm_sizes(unittest.TestCase):
    def test_lists_the_sections_and_the_functions_by_size_with_their_names(self):
        with tempfile.TemporaryDirectory(prefix="combsweep-wasm-sizes.") as scratch:
            path = os.path.join(scratch, "small.wasm")
            with open(path, "wb") as module:
                module.write(MODULE)
            done = subprocess.run([sys.executable, SCRIPT, path], capture_output=True, text=True, check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        self.assertEqual(lines[0], f"{path}: {len(MODULE)} bytes")
        # Each section by the size of its payload, largest first.
        listed = [line.split() for line in lines[1:1 + len(SECTIONS)]]
        want = sorted(((len(data) - 2, what) for what, data in SECTIONS), key=lambda item: -item[0])
        self.assertEqual([(int(size), " ".join(words[:-1])) for size, *words in listed], want)
        self.assertEqual(lines[1 + len(SECTIONS)],
                         "2 functions, 42 bytes of code, largest first (share, and all so far):")
        self.assertEqual([line.split() for line in lines[2 + len(SECTIONS):]],
                         [["31", "73.8", "%", "73.8", "%", "large"], ["11", "26.2", "%", "100.0", "%", "small"]])


if __name__ == "__main__":
    unittest.main()
