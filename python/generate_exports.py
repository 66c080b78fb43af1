#!/usr/bin/env python3
"""Writes orvex/_exports.py, the ctypes typing of every export, from the library's table of exports.

    generate_exports.py OPS_HEADER URI_PREFIX_HEADER OUTPUT
    generate_exports.py --check OPS_HEADER URI_PREFIX_HEADER FILE

The table (orvex_ops.h) describes each operation once; this script expands its four kinds of entry
the way the library does and maps each C parameter type to its ctypes type. An unknown C type stops
the script: a new type must be given its ctypes form here, never guessed. URI identifier codes come
from ndef_uri_prefixes.h so that the package's URI records use the library's one list. With --check
it compares FILE against a fresh generation and fails when they differ.
"""

from __future__ import annotations

import re
import sys
from pathlib import Path
from typing import Iterator, NamedTuple

# C parameter and result types of the table, as ctypes expressions in the generated module.
C_TYPES = {
    "void": "None",
    "VEL_STATUS": "ctypes.c_uint32",
    "VEL_HANDLE": "ctypes.c_void_p",
    "VEL_HANDLE *": "ctypes.POINTER(ctypes.c_void_p)",
    "uint8_t": "ctypes.c_uint8",
    "uint16_t": "ctypes.c_uint16",
    "uint32_t": "ctypes.c_uint32",
    "int32_t": "ctypes.c_int32",
    "uint8_t *": "ctypes.POINTER(ctypes.c_uint8)",
    "const uint8_t *": "ctypes.POINTER(ctypes.c_uint8)",
    "uint16_t *": "ctypes.POINTER(ctypes.c_uint16)",
    "uint32_t *": "ctypes.POINTER(ctypes.c_uint32)",
    "const uint32_t *": "ctypes.POINTER(ctypes.c_uint32)",
    "int32_t *": "ctypes.POINTER(ctypes.c_int32)",
    "char *": "ctypes.c_char_p",
    "char **": "ctypes.POINTER(ctypes.c_char_p)",
}

HANDLE = "VEL_HANDLE"
KEY_INDEX = "uint8_t"
PROVIDED_KEY = "const uint8_t *"


class Export(NamedTuple):
    name: str
    restype: str
    argtypes: tuple[str, ...]


def _strip_comments(text: str) -> str:
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    # Preprocessor lines (the ORVEX_UNPACK guard) are not table entries.
    return "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("#"))


def _balanced(text: str, start: int) -> tuple[str, int]:
    """The text inside the parentheses opening at text[start], and the index after the closing one."""
    depth = 0
    for at in range(start, len(text)):
        if text[at] == "(":
            depth += 1
        elif text[at] == ")":
            depth -= 1
            if depth == 0:
                return text[start + 1 : at], at + 1
    raise ValueError("unbalanced parentheses in the table")


def _split_top(text: str) -> list[str]:
    parts, depth, current = [], 0, []
    for ch in text:
        if ch == "," and depth == 0:
            parts.append("".join(current).strip())
            current = []
            continue
        depth += ch == "("
        depth -= ch == ")"
        current.append(ch)
    parts.append("".join(current).strip())
    return parts


def _param_type(param: str) -> str:
    """The C type of one declared parameter, its name dropped: 'const uint8_t *key' -> 'const uint8_t *'."""
    words = re.sub(r"\s*\*\s*", " * ", param).split()
    if not words:
        raise ValueError("empty parameter in the table")
    if words == ["void"]:
        return "void"
    if words[-1] == "*" or len(words) < 2:
        raise ValueError(f"parameter without a name in the table: {param!r}")
    c_type = " ".join(words[:-1]).replace("* *", "**")
    if c_type not in C_TYPES:
        raise ValueError(f"no ctypes form for the C type {c_type!r} (parameter {param!r})")
    return c_type


def _params(group: str) -> list[str]:
    inner = group.strip()
    if not (inner.startswith("(") and inner.endswith(")")):
        raise ValueError(f"expected a parenthesised parameter list, got {group!r}")
    types = [_param_type(p) for p in _split_top(inner[1:-1])]
    return [] if types == ["void"] else types


def _entries(text: str) -> Iterator[tuple[str, list[str]]]:
    text = _strip_comments(text)
    for match in re.finditer(r"\bORVEX_(OP0|OP|KEYED|SOLO)\s*\(", text):
        body, _ = _balanced(text, match.end() - 1)
        yield match.group(1), _split_top(body)


def exports_from_table(ops_header: str) -> list[Export]:
    """Every export the table describes, in table order, with the C types of result and arguments."""
    out: list[Export] = []
    for kind, fields in _entries(ops_header):
        if kind == "OP0":
            name, handle_name = fields
            out += [Export(name, "VEL_STATUS", ()), Export(handle_name, "VEL_STATUS", (HANDLE,))]
        elif kind == "OP":
            name, handle_name, params, _ = fields
            p = tuple(_params(params))
            out += [Export(name, "VEL_STATUS", p), Export(handle_name, "VEL_STATUS", (HANDLE, *p))]
        elif kind == "KEYED":
            name, params, _ = fields
            p = tuple(_params(params))
            for suffix, extra in (("", (KEY_INDEX,)), ("_AKM1", ()), ("_AKM2", ()), ("_PK", (PROVIDED_KEY,))):
                out.append(Export(name + suffix, "VEL_STATUS", (*p, *extra)))
                out.append(Export(name + suffix + "M", "VEL_STATUS", (HANDLE, *p, *extra)))
        else:
            restype, name, params = fields
            if restype not in C_TYPES:
                raise ValueError(f"no ctypes form for the result type {restype!r} of {name}")
            out.append(Export(name, restype, tuple(_params(params))))
    names = [e.name for e in out]
    if len(set(names)) != len(names):
        raise ValueError("the table names an export twice")
    return out


def uri_prefixes(prefix_header: str) -> list[str]:
    """The URI prefixes by identifier code, from the X(code, "prefix") list."""
    pairs = re.findall(r'X\((0x[0-9A-Fa-f]+),\s*"((?:[^"\\]|\\.)*)"\)', prefix_header)
    codes = [int(code, 16) for code, _ in pairs]
    if codes != list(range(len(codes))) or not codes:
        raise ValueError("URI prefix codes are not numbered from 0 without gaps")
    return [prefix for _, prefix in pairs]


def render(exports: list[Export], prefixes: list[str]) -> str:
    lines = [
        '"""ctypes typing of every Orvex1x export and the NDEF URI prefixes.',
        "",
        "Generated by python/generate_exports.py from orvex_ops.h and ndef_uri_prefixes.h; do not edit.",
        '"""',
        "",
        "import ctypes",
        "",
        "# name: (restype, argtypes)",
        "EXPORTS = {",
    ]
    for e in exports:
        args = ", ".join(C_TYPES[t] for t in e.argtypes)
        args = f"[{args}]"
        lines.append(f"    {e.name!r}: ({C_TYPES[e.restype]}, {args}),")
    lines += ["}", "", "# URI identifier code -> the prefix it stands for.", "URI_PREFIXES = ("]
    lines += [f"    {p!r}," for p in prefixes]
    lines += [")", ""]
    return "\n".join(lines)


def generate(ops_path: Path, prefix_path: Path) -> str:
    return render(
        exports_from_table(ops_path.read_text(encoding="utf-8")),
        uri_prefixes(prefix_path.read_text(encoding="utf-8")),
    )


def main(argv: list[str]) -> int:
    check = argv[:1] == ["--check"]
    args = argv[1:] if check else argv
    if len(args) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    ops, prefixes, target = (Path(a) for a in args)
    text = generate(ops, prefixes)
    if check:
        if not target.exists() or target.read_text(encoding="utf-8") != text:
            print(f"{target} is not what the table gives; regenerate it with\n"
                  f"  python3 python/generate_exports.py {ops} {prefixes} {target}", file=sys.stderr)
            return 1
        return 0
    target.parent.mkdir(parents=True, exist_ok=True)
    # Rewrite only on change, so a build does not touch an up-to-date file.
    if not target.exists() or target.read_text(encoding="utf-8") != text:
        target.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
