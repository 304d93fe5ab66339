#!/usr/bin/env python3
"""Fails when a program names a folder of the machine that built it.

    build-paths.py FOLDER... -- PROGRAM...

Looks for every FOLDER (the source tree, the build folder, ...) in each PROGRAM's bytes, as the
compilers write text: narrow (UTF-8), and wide in both widths (UTF-16 on Windows, UTF-32 on Linux),
since the log's location tags are wide strings. Prints what it found, with a few of the strings
around each hit, and exits 1 if anything was found.
"""
import os
import re
import sys


def main(argv):
    if "--" not in argv:
        sys.exit(__doc__)
    split = argv.index("--")
    folders, programs = argv[:split], argv[split + 1:]
    if not folders or not programs:
        sys.exit(__doc__)
    # Each folder as given and as resolved (a link in the path is followed by the compiler).
    if any(not f.strip("/") for f in folders):
        sys.exit("build-paths.py: an empty folder or / would match every program")
    needles = sorted({f.rstrip("/") for f in folders} | {os.path.realpath(f) for f in folders})
    failures = 0
    for program in programs:
        data = open(program, "rb").read()
        found = []
        for needle in needles:
            for encoding in ("utf-8", "utf-16-le", "utf-32-le"):
                pattern = needle.encode(encoding)
                hits = [m.start() for m in re.finditer(re.escape(pattern), data)]
                if not hits:
                    continue
                width = len("a".encode(encoding))
                examples = []
                for start in hits[:3]:
                    chunk = data[start:start + 120 * width]
                    text = chunk.decode(encoding, errors="replace").split("\0")[0]
                    examples.append(text)
                found.append("%d x %s (%s), e.g. %s" % (len(hits), needle, encoding, examples))
        if found:
            failures += 1
            print("FAIL: %s names the build machine's folders:" % program)
            for line in found:
                print("  " + line)
        else:
            print("ok: %s (%d bytes) names none of %s" % (program, len(data), " ".join(needles)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
