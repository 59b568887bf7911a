#!/usr/bin/env python3
"""Writes the characters the game can show, for cutting its fonts down: printable ASCII (numbers,
names and the debug menu's log lines) and every other character in the sources' texts.

usage: glyphs.py SOURCE_DIR OUTPUT_FILE
"""
import pathlib
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for path in sorted(pathlib.Path(sys.argv[1]).rglob("*")):
        if path.suffix in (".cpp", ".h") and path.is_file():
            chars.update(c for c in path.read_text(encoding="utf-8") if ord(c) > 0x7F)
    # The replacement character stands in for text that is not valid UTF-8.
    chars.add("\ufffd")
    out = pathlib.Path(sys.argv[2])
    text = "".join(sorted(chars))
    if not out.exists() or out.read_text(encoding="utf-8") != text:
        out.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
