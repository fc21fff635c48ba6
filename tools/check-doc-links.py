#!/usr/bin/env python3
"""Checks that the documents' links lead somewhere: check-doc-links.py SOURCE_DIR

Every relative link and picture in the Markdown files of the tree ("[text](docs/using.md)",
"![a picture](pictures/x.png)") must name a file or folder that exists, and every "#anchor"
must name a heading of the page it points to, as GitHub makes anchors of headings. Web
addresses are not followed. Prints every link that leads nowhere and exits 1 if there is one.
"""
import os
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")
CODE_SPAN = re.compile(r"`[^`\n]*`")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
SKIPPED = {"build", ".git"}


def slug(heading):
    """The anchor GitHub gives a heading: lower case, punctuation dropped, blanks as hyphens."""
    text = CODE_SPAN.sub(lambda span: span.group(0).strip("`"), heading).lower()
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def prose_lines(path):
    """The page's lines outside fenced and indented code blocks, with their numbers."""
    fenced = False
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            if not fenced and not line.startswith("    "):
                yield number, line.rstrip("\n")


ANCHORS = {}


def anchors(path):
    """The anchors of the page's headings (a repeated heading's get "-1", "-2", ...)."""
    known = ANCHORS
    if path not in known:
        seen, found = {}, set()
        for _, line in prose_lines(path):
            match = HEADING.match(line)
            if match:
                anchor = slug(match.group(2))
                count = seen.get(anchor, 0)
                seen[anchor] = count + 1
                found.add(anchor if count == 0 else f"{anchor}-{count}")
        known[path] = found
    return known[path]


def pages(source):
    for folder, subfolders, files in os.walk(source):
        subfolders[:] = sorted(f for f in subfolders if f not in SKIPPED)
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def main():
    source = sys.argv[1]
    faults, links, count = [], 0, 0
    for page in pages(source):
        count += 1
        where_page = os.path.relpath(page, source)
        for number, line in prose_lines(page):
            for target in LINK.findall(CODE_SPAN.sub("", line)):
                if re.match(r"[a-z][a-z0-9+.-]*:", target):
                    continue
                links += 1
                path, _, anchor = target.partition("#")
                goal = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                where = f"{where_page}:{number}: ({target})"
                if not os.path.exists(goal):
                    faults.append(f"{where}: no {os.path.relpath(goal, source)}")
                elif anchor and goal.endswith(".md") and anchor not in anchors(goal):
                    faults.append(f"{where}: {os.path.relpath(goal, source)} has no heading "
                                  f"whose anchor is #{anchor}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} of {links} links in {count} pages lead nowhere")
        return 1
    print(f"{links} links in {count} pages lead to what they name")
    return 0


if __name__ == "__main__":
    sys.exit(main())
