"""Command line shared by the table generators: write the generated text to
the default or given path, or with --check compare and exit 1 when the
committed file is not current."""
import os
import sys


def write_or_check(script, default_rel_path, text, argv=None):
    args = sys.argv[1:] if argv is None else argv
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    root = os.path.dirname(os.path.dirname(os.path.abspath(script)))
    path = args[0] if args else os.path.join(root, default_rel_path)
    if check:
        with open(path) as f:
            current = f.read() == text
        if not current:
            sys.stderr.write("%s is not current: run tools/%s\n" % (path, os.path.basename(script)))
        return 0 if current else 1
    with open(path, "w") as f:
        f.write(text)
    return 0
