"""Where a WebAssembly module's bytes go: its sections by size, then its
functions by the size of their code, largest first, with the share of the
code section that each and all before it take. The functions are named only
in a module linked with their names (emcc --profiling-funcs), as the browser
build's `sizes` target links combsweep:

    cmake --build build-web-cmake --target sizes

    python3 bench/wasm_sizes.py MODULE.wasm [HOW_MANY]
"""

import sys

SECTIONS = {0: "custom", 1: "type", 2: "import", 3: "function", 4: "table", 5: "memory", 6: "global",
            7: "export", 8: "start", 9: "element", 10: "code", 11: "data", 12: "data count"}


def leb128(data, at):
    """The unsigned LEB128 number at `at`, and where it ends."""
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def skip_name(data, at):
    length, at = leb128(data, at)
    return at + length


def read_module(data):
    """The sections (id, name, size), the count of imported functions, the size of each
    function's code, and the functions' names by index."""
    if data[:4] != b"\0asm":
        raise ValueError("not a WebAssembly module")
    at, sections, imported, bodies, names = 8, [], 0, [], {}
    while at < len(data):
        kind = data[at]
        size, at = leb128(data, at + 1)
        end = at + size
        name = SECTIONS.get(kind, str(kind))
        if kind == 0:
            length, inner = leb128(data, at)
            name = "custom " + data[inner:inner + length].decode(errors="replace")
            if name == "custom name":
                inner += length
                while inner < end:
                    subsection = data[inner]
                    sub_size, inner = leb128(data, inner + 1)
                    sub_end = inner + sub_size
                    if subsection == 1:  # function names
                        count, inner = leb128(data, inner)
                        for _ in range(count):
                            index, inner = leb128(data, inner)
                            length, inner = leb128(data, inner)
                            names[index] = data[inner:inner + length].decode(errors="replace")
                            inner += length
                    inner = sub_end
        elif kind == 2:
            count, inner = leb128(data, at)
            for _ in range(count):
                inner = skip_name(data, skip_name(data, inner))
                what = data[inner]
                inner += 1
                if what == 0:  # a function: its type
                    _, inner = leb128(data, inner)
                    imported += 1
                elif what == 1:  # a table: its element type and limits
                    inner += 1
                    flags, inner = leb128(data, inner)
                    _, inner = leb128(data, inner)
                    if flags & 1:
                        _, inner = leb128(data, inner)
                elif what == 2:  # a memory: its limits
                    flags, inner = leb128(data, inner)
                    _, inner = leb128(data, inner)
                    if flags & 1:
                        _, inner = leb128(data, inner)
                elif what == 3:  # a global: its type and mutability
                    inner += 2
        elif kind == 10:
            count, inner = leb128(data, at)
            for _ in range(count):
                length, body = leb128(data, inner)
                bodies.append(body - inner + length)
                inner = body + length
        sections.append((name, size))
        at = end
    return sections, imported, bodies, names


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as module:
        data = module.read()
    sections, imported, bodies, names = read_module(data)
    print(f"{sys.argv[1]}: {len(data)} bytes")
    for name, size in sorted(sections, key=lambda section: -section[1]):
        print(f"  {size:8d}  {name} section")
    code = sum(bodies)
    print(f"{len(bodies)} functions, {code} bytes of code, largest first (share, and all so far):")
    functions = sorted(((size, names.get(imported + index, f"function {imported + index}"))
                        for index, size in enumerate(bodies)), reverse=True)
    so_far = 0
    for size, name in functions[:int(sys.argv[2]) if len(sys.argv) == 3 else 40]:
        so_far += size
        print(f"  {size:8d}  {100 * size / code:5.1f} %  {100 * so_far / code:5.1f} %  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
