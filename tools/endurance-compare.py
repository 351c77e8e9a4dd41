#!/usr/bin/env python3
"""Two runs' printed figures of tools/host-endurance.sh side by side, scenario by scenario (each starts at its
"== " line), so that a run before a change and one after it read together.

    tools/endurance-compare.py [--brief] [--width N] BEFORE AFTER

--brief leaves out the detail lines (those that start with two spaces: the host's memory over time, the quiet
page's messages one by one); --width sets each column's width (default 90).
"""
import argparse
import itertools
import textwrap


def sections(path):
    """The run's lines by scenario, in the order they came; what comes before the first scenario goes under ""."""
    found = {"": []}
    order = [""]
    name = ""
    with open(path, errors="replace") as f:
        for line in f.read().splitlines():
            if line.startswith("== "):
                name = line[3:].strip()
                if name not in found:
                    found[name] = []
                    order.append(name)
                continue
            found[name].append(line.rstrip())
    return found, order


def wrapped(lines, width):
    out = []
    for line in lines:
        out.extend(textwrap.wrap(line, width, subsequent_indent="    ", drop_whitespace=False) or [""])
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--brief", action="store_true")
    parser.add_argument("--width", type=int, default=90)
    parser.add_argument("before")
    parser.add_argument("after")
    args = parser.parse_args()
    left, left_order = sections(args.before)
    right, right_order = sections(args.after)
    names = left_order + [n for n in right_order if n not in left]
    w = args.width
    for name in names:
        a, b = left.get(name, []), right.get(name, [])
        if args.brief:
            a = [l for l in a if not l.startswith("  ")]
            b = [l for l in b if not l.startswith("  ")]
        a = [l for l in a if l.strip()]
        b = [l for l in b if l.strip()]
        if not a and not b:
            continue
        print("=" * (2 * w + 3))
        print("%-*s | %s" % (w, (name or "(before the first scenario)") + "  [" + args.before + "]",
                             name + "  [" + args.after + "]"))
        print("-" * (2 * w + 3))
        for l, r in itertools.zip_longest(wrapped(a, w), wrapped(b, w), fillvalue=""):
            print("%-*s | %s" % (w, l, r))


if __name__ == "__main__":
    main()
