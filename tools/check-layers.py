#!/usr/bin/env python3
"""Checks that the folders keep their layers: check-layers.py SOURCE_DIR BUILD_DIR

Every folder is one CMake target (tests/, bench/ and fuzz/ hold several). tools/layers.txt says
which of our folders each folder's target links; it must name exactly the folders the build
links, directly or as a build dependency, and have a line for every folder that builds a target.
A file may include a header of its own folder, or of a folder whose target its own target links
(directly, or through a library's public links) or names as a build dependency; and it names
every project header through its folder ("serial/SerialLink.h"), so an include says which layer
it uses. The link graph comes from BUILD_DIR/link-graph.tsv, which configuring writes. Prints
every include and every line of tools/layers.txt that breaks the rule and exits 1 if there is
one.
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


LAYERS = os.path.join("tools", "layers.txt")
SEVERAL = "*"


class Layer:
    """One line of the layers file: a folder, its target ("*" for several) and what it links."""

    def __init__(self, number, folder, target, links):
        self.number, self.folder, self.target, self.links = number, folder, target, links


def read_layers(path):
    """The layers file's lines, and the faults of its own form (a short line, a folder twice)."""
    layers, faults = {}, []
    if not os.path.isfile(path):
        return layers, [f"{LAYERS}: missing; it says which folders each folder's target links"]
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            fields = [f.strip("/") for f in line.split("#", 1)[0].split()]
            if not fields:
                continue
            where = f"{LAYERS}:{number}"
            if len(fields) < 2:
                faults.append(f"{where}: \"{line.strip()}\" names no target "
                              "(FOLDER TARGET [LINKED FOLDER ...])")
            elif fields[0] in layers:
                faults.append(f"{where}: {fields[0]}/ again (first on line "
                              f"{layers[fields[0]].number})")
            else:
                if fields[1] == SEVERAL and len(fields) > 2:
                    faults.append(f"{where}: {fields[0]}/ has several targets (\"*\"), so its "
                                  "line names no linked folders")
                layers[fields[0]] = Layer(number, fields[0], fields[1], fields[2:])
    return layers, faults


def layer_faults(layers, direct, folders):
    """Lines of the layers file that are not what the build links, and folders it lacks."""
    folder_of = {t: f for f, targets in folders.items() for t in targets}
    faults = []
    for folder in sorted(folders):
        if folder not in layers:
            targets = sorted(folders[folder])
            built = targets[0] if len(targets) == 1 else f"{targets[0]} and {len(targets) - 1} more"
            faults.append(f"{LAYERS}: no line for {folder}/, which builds {built}")
    for layer in sorted(layers.values(), key=lambda layer: layer.number):
        where = f"{LAYERS}:{layer.number}: {layer.folder}/"
        if layer.target == SEVERAL:
            continue
        said = set(layer.links)
        unknown = {s for s in said if s not in folders}
        if unknown:
            faults.append(f"{where} names {', '.join(sorted(unknown))}, "
                          "which no target is built from")
        said -= unknown
        built = {folder_of[t] for t in direct.get(layer.target, []) if t in folder_of}
        built.discard(layer.folder)
        if folder_of.get(layer.target) != layer.folder:
            faults.append(f"{where}: {layer.target} is not built from {layer.folder}/")
        elif said != built:
            faults.append(f"{where} says {layer.target} links "
                          f"{', '.join(sorted(said)) or 'none of ours'}; the build links "
                          f"{', '.join(sorted(built)) or 'none of ours'}")
    return faults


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
    layers, form_faults = read_layers(os.path.join(source, LAYERS))
    lines_wrong = form_faults
    if layers:
        lines_wrong += layer_faults(layers, direct, folders)
    faults += lines_wrong
    for fault in faults:
        print(fault)
    if faults:
        print(f"{include_faults} include(s) cross a layer their target does not link; "
              f"{len(lines_wrong)} fault(s) in {LAYERS}, which says what each target links")
        return 1
    named = sum(1 for layer in layers.values() if layer.target != SEVERAL)
    print(f"{len(folders)} folders keep their layers; {LAYERS} says what each of its {named} "
          "targets links")
    return 0

if __name__ == "__main__":
    sys.exit(main())
