#!/usr/bin/env python3
"""Checks that every library under src includes only what it may.

A library is made by qv_add_library(<name> NEEDS <libraries> ...) in the
CMakeLists.txt of its folder; it owns the files of that folder and of its
subfolders that are not libraries of their own. A folder whose library is
made otherwise names what it needs on a comment line "# NEEDS <libraries>"
(none: it needs nothing). Every #include "<dir>/..." of a library's file must
name a header of the library itself or of one of the libraries in its NEEDS;
what these link in turn does not count.

Usage: check_includes.py <src folder>. Prints each include that is not
allowed and exits with 1 when there is one.
"""

import pathlib
import re
import sys

LIBRARY_CALL = re.compile(r"qv_add_library\s*\(([^)]*)\)", re.S)
NEEDS_COMMENT = re.compile(r"^[ \t]*#[ \t]*NEEDS\b(.*)$", re.M)
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
KEYWORDS = {"NEEDS", "LIBS"}


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def read_libraries(src):
    """Library name -> (folder relative to src, needed library names)."""
    libraries = {}
    for cmake in sorted(src.rglob("CMakeLists.txt")):
        folder = cmake.parent.relative_to(src)
        if folder == pathlib.Path("."):
            continue
        text = cmake.read_text(encoding="utf-8")
        call = LIBRARY_CALL.search(strip_comments(text))
        if call:
            words = call.group(1).split()
            name, needs, key = words[0], [], None
            for word in words[1:]:
                if word in KEYWORDS:
                    key = word
                elif key == "NEEDS":
                    needs.append(word)
        else:
            comment = NEEDS_COMMENT.search(text)
            if not comment and len(folder.parts) > 1:
                continue  # a folder of the library above it
            name = "_".join(folder.parts)
            needs = comment.group(1).split() if comment else []
        libraries[name] = (folder, needs)
    return libraries


def owner(path, folders):
    """The library whose folder holds path (the deepest one), or None."""
    best = None
    for name, folder in folders.items():
        if path.parts[: len(folder.parts)] == folder.parts:
            if best is None or len(folder.parts) > len(folders[best].parts):
                best = name
    return best


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1]).resolve()
    libraries = read_libraries(src)
    folders = {name: folder for name, (folder, _) in libraries.items()}
    faults = []
    for name, (folder, needs) in sorted(libraries.items()):
        for need in needs:
            if need not in libraries:
                faults.append(f"src/{folder}/CMakeLists.txt: {name} needs {need}, which is no library")
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp"} or not path.is_file():
            continue
        relative = path.relative_to(src)
        library = owner(relative, folders)
        if library is None:
            continue
        allowed = {library, *libraries[library][1]}
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            included = pathlib.PurePosixPath(match.group(1))
            if len(included.parts) < 2 or not (src / included.parts[0]).is_dir():
                continue  # beside the file, or outside src
            target = owner(pathlib.Path(included), folders)
            if target in allowed:
                continue
            line = text.count("\n", 0, match.start()) + 1
            what = f"library {target}" if target else "no library"
            faults.append(f"src/{relative}:{line}: includes {included} ({what}); "
                          f"{library} needs {' '.join(libraries[library][1]) or 'nothing'}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
