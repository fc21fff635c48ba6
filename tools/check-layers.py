#!/usr/bin/env python3
"""Checks that the folders keep their layers: check-layers.py SOURCE_DIR BUILD_DIR

Every folder is one CMake target (tests/, bench/ and fuzz/ hold several). A file may include
a header of its own folder, or of a folder whose target its own target links (directly, or
through a library's public links) or names as a build dependency; and it names every project
header through its folder ("serial/SerialLink.h"), so an include says which layer it uses.
The link graph comes from BUILD_DIR/link-graph.tsv, which configuring writes. Prints every
include that breaks the rule and exits 1 if there is one.
"""
import os
import re
import sys

# Header-only test support that the benchmarks and fuzz targets share with the tests.
TEST_SUPPORT = "tests"
TEST_FOLDERS = {"tests", "bench", "fuzz"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
GENERATED = re.compile(r"^(ui_\w+\.h|\w+\.moc)$")


def plain_names(text):
    """The target names in a CMake list, without generator expressions and link-only items."""
    if text.endswith("-NOTFOUND"):
        return []
    names = []
    for item in text.split(";"):
        if item and "$<" not in item and ">" not in item:
            names.append(item)
    return names


def read_graph(path):
    direct, public, folders = {}, {}, {}
    with open(path, encoding="utf-8") as graph:
        for line in graph:
            target, folder, links, interface, extra = line.rstrip("\n").split("\t")
            if target.endswith(("_other_files", "_autogen")) or "_resources_" in target:
                continue
            direct[target] = plain_names(links) + plain_names(extra)
            public[target] = plain_names(interface)
            if folder:
                folders.setdefault(folder, []).append(target)
    return direct, public, folders


def closure(targets, direct, public):
    """Every target the given ones may use."""
    seen = set()
    pending = [d for t in targets for d in direct.get(t, [])]
    while pending:
        target = pending.pop()
        if target in seen:
            continue
        seen.add(target)
        pending.extend(public.get(target, []))
    return seen


def main():
    source, build = sys.argv[1], sys.argv[2]
    direct, public, folders = read_graph(os.path.join(build, "link-graph.tsv"))
    faults = []
    for folder, targets in sorted(folders.items()):
        usable = closure(targets, direct, public)
        path = os.path.join(source, folder)
        for name in sorted(os.listdir(path)):
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(path, name), encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    where = f"{folder}/{name}:{number}: \"{header}\""
                    layer = os.path.dirname(header)
                    if not layer:
                        if not GENERATED.match(header):
                            faults.append(f"{where} does not name its folder")
                        continue
                    if layer == folder:
                        continue
                    if layer.split("/")[0] == TEST_SUPPORT and folder in TEST_FOLDERS:
                        continue
                    owners = folders.get(layer)
                    if not owners:
                        faults.append(f"{where}: no target is built from {layer}/")
                    elif not usable.intersection(owners):
                        faults.append(f"{where}: {', '.join(targets)} does not link "
                                      f"{', '.join(owners)}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) cross a layer their target does not link")
        return 1
    print(f"{len(folders)} folders keep their layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
