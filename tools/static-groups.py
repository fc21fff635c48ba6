#!/usr/bin/env python3
"""The translation units the analysers read (tools/check-static.sh), a few of ours in each.

Reading Qt's headers is most of what an analyser spends on a source of ours, so the sources
of one target are read together, in the batches a unity build compiles them in (eight, in the
target's order): each batch is one file, the sources' texts one after another, so that every
line of ours is in the file the analyser is given, and is analysed as fully as when the
source is given alone (clang's path-sensitive checks look into the main file only). The
analysers report lines of that file; `map` turns them back into the sources' own.

  static-groups.py make DATABASE SOURCE_DIR BUILD_DIR OUT_DIR [ONLY]
      writes OUT_DIR/compile_commands.json, the batch files and OUT_DIR/lines.json, and
      prints the batch files (NUL-separated), then nothing else
  static-groups.py map OUT_DIR
      copies standard input to standard output, with every BATCH:LINE made SOURCE:LINE
"""
import json
import os
import re
import shlex
import sys

BATCH = 8  # CMake's default unity batch size: the batches the unity trees compile
# The tests, benchmarks and fuzz drivers are left out: see CONTRIBUTING.md, "Static analysis".
LEFT_OUT = ("tests", "bench", "fuzz")
SOURCE_BREAK = "#undef CID_NEXT_SOURCE_OF_THE_BATCH\n"


def ours(database, source, build, only):
    """(target, arguments, directory, path) of each source of ours, once, in the build's order."""
    seen = set()
    for entry in json.load(open(database)):
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if not path.startswith(source + os.sep) or path.startswith(build + os.sep):
            continue
        if only:
            if not re.search(only, path):
                continue
        elif os.path.relpath(path, source).split(os.sep)[0] in LEFT_OUT:
            continue
        if path in seen:
            continue
        seen.add(path)
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        output = arguments[arguments.index("-o") + 1]
        target = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
        yield (target.group(1) if target else path), arguments, entry["directory"], path


def make(database, source, build, out, only=""):
    targets = {}
    for target, arguments, directory, path in ours(database, source, build, only):
        targets.setdefault(target, []).append((arguments, directory, path))
    commands, lines, files = [], {}, []
    for target, sources in targets.items():
        for first in range(0, len(sources), BATCH):
            batch = sources[first:first + BATCH]
            name = os.path.join(out, f"{target}.{first // BATCH}.cpp")
            segments, text, at = [], [], 1
            for _, _, path in batch:
                body = open(path, encoding="utf-8").read()
                if not body.endswith("\n"):
                    body += "\n"
                if segments:
                    # The headers an earlier source included are included again here: a
                    # macro undefined between the two is what tells clang-tidy's
                    # readability-duplicate-include that these are no duplicates.
                    text.append(SOURCE_BREAK)
                    at += 1
                segments.append([at, path])
                text.append(body)
                at += body.count("\n")
            with open(name, "w", encoding="utf-8") as batch_file:
                batch_file.write("".join(text))
            lines[name] = segments
            # The first source's command, with the batch in its place; quoted includes are
            # looked for beside the sources, as when each is compiled.
            arguments, directory, path = batch[0]
            arguments = [name if a == path or a == os.path.relpath(path, directory) else a
                         for a in arguments]
            folders = dict.fromkeys(os.path.dirname(p) for _, _, p in batch)
            arguments[1:1] = [f"-iquote{folder}" for folder in folders]
            commands.append({"directory": directory, "arguments": arguments, "file": name})
            files.append(name)
    json.dump(commands, open(os.path.join(out, "compile_commands.json"), "w"), indent=1)
    json.dump(lines, open(os.path.join(out, "lines.json"), "w"))
    sys.stdout.write("".join(f + "\0" for f in files))


def map_lines(out):
    lines = json.load(open(os.path.join(out, "lines.json")))
    names = "|".join(re.escape(name) for name in lines)
    if not names:
        sys.stdout.write(sys.stdin.read())
        return

    def source_line(match):
        line = int(match.group(2))
        at, path = max((s for s in lines[match.group(1)] if s[0] <= line), key=lambda s: s[0])
        return f"{path}:{line - at + 1}"

    pattern = re.compile(f"({names}):([0-9]+)")
    for text in sys.stdin:
        sys.stdout.write(pattern.sub(source_line, text))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(*sys.argv[2:])
    else:
        map_lines(sys.argv[2])
