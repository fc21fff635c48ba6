#!/usr/bin/env python3
"""Checks that the folders keep their layers: check-layers.py SOURCE_DIR BUILD_DIR

Every folder is one CMake target (tests/, bench/ and fuzz/ hold several). A file may include
a header of its own folder, or of a folder whose target its own target links (directly, or
through a library's public links) or names as a build dependency; and it names every project
header through its folder ("serial/SerialLink.h"), so an include says which layer it uses.
The link graph comes from BUILD_DIR/link-graph.tsv, which configuring writes. The README's
table of the sources ("| folder | target | holds | links |") must say what each target links:
its "links" column names the folders of our own targets that it links, and no other. Prints
every include and every row that breaks the rule and exits 1 if there is one.
"""
import os
import re
import sys

# Header-only test support that the benchmarks, fuzz targets and the render tool share with the
# tests.
TEST_SUPPORT = "tests"
TEST_FOLDERS = {"tests", "bench", "fuzz", "tools"}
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


TABLE_HEADER = "| folder | target | holds | links |"


def table_faults(readme, direct, folders):
    """Rows of the README's table whose "links" column is not what the build links."""
    folder_of = {t: f for f, targets in folders.items() for t in targets}
    faults = []
    rows = 0
    with open(readme, encoding="utf-8") as text:
        lines = text.read().splitlines()
    start = lines.index(TABLE_HEADER) + 2
    for line in lines[start:]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip("|").split("|")]
        folder, target, links = cells[0].strip("`/"), cells[1].strip("`"), cells[3]
        if not target or "*" in target:
            continue
        rows += 1
        said = {item.split()[0] for item in links.split(",") if item.strip()}
        unknown = {s for s in said if s not in folders and s != "Qt"}
        if unknown:
            faults.append(f"README.md: {folder}/ names {', '.join(sorted(unknown))}, "
                          "which no target is built from")
        said -= unknown | {"Qt"}
        built = {folder_of[t] for t in direct.get(target, []) if t in folder_of}
        built.discard(folder)
        if folder_of.get(target) != folder:
            faults.append(f"README.md: {target} is not built from {folder}/")
        elif said != built:
            faults.append(f"README.md: {folder}/ says it links {', '.join(sorted(said)) or 'none'}; "
                          f"{target} links {', '.join(sorted(built)) or 'none of ours'}")
    return faults, rows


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
    include_faults = len(faults)
    rows_wrong, rows = table_faults(os.path.join(source, "README.md"), direct, folders)
    faults += rows_wrong
    for fault in faults:
        print(fault)
    if faults:
        print(f"{include_faults} include(s) cross a layer their target does not link; "
              f"{len(rows_wrong)} row(s) of the README's table say other links than the build")
        return 1
    print(f"{len(folders)} folders keep their layers; the README's {rows} targets say what they link")
    return 0


if __name__ == "__main__":
    sys.exit(main())
