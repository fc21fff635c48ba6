#!/usr/bin/env python3
"""Checks that every test says what it needs: check-test-labels.py CTEST BUILD_DIR LABEL...

Every test of the build tree must carry at least one CTest label, and only labels of the list
given (cmake/CidTests.cmake: CID_TEST_LABELS), so that a run by label (the quick preset,
ctest -L) leaves no test out unseen. cid_add_test and cid_add_check give every test its labels;
this finds a test added otherwise without them. Prints every test that breaks the rule and exits
1 if there is one.
"""
import json
import subprocess
import sys


def main():
    ctest, build, known = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    listing = subprocess.run([ctest, "--show-only=json-v1", "--test-dir", build],
                             check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    faults = []
    for test in tests:
        labels = []
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels = prop["value"]
        if not labels:
            faults.append(f"{test['name']}: no label (one of: {' '.join(sorted(known))})")
        for label in labels:
            if label not in known:
                faults.append(f"{test['name']}: unknown label {label}")
    for fault in faults:
        print(fault)
    print(f"{len(tests)} tests, {len(faults)} without their labels")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
