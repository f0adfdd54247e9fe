#!/usr/bin/env python3
"""Checks the source tree before the build: formatting and include layers.

- every tracked .cpp/.h is formatted as .clang-format says (clang-format 14);
- nothing under src/platform includes a header from outside src/platform;
- nothing under src/ includes a header from host/;
- the folders (src/platform/<name>, src/<name>, host/<name>) include each
  other without a cycle;
- an engine module (src/platform/db/<engine>/) includes nothing from another
  engine's folder.

Prints each offending line as FILE:LINE: text and exits with status 1.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def tracked_sources():
    out = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=ROOT, check=True,
                         capture_output=True, text=True).stdout
    return [f for f in out.splitlines() if f and os.path.exists(os.path.join(ROOT, f))]


def module_of_file(path):
    """The folder a source file belongs to, or None outside src/ and host/."""
    parts = path.split("/")
    if parts[0] == "src" and len(parts) > 2:
        if parts[1] == "platform" and len(parts) > 3:
            return "platform/" + parts[2]
        return parts[1]
    if parts[0] == "host" and len(parts) > 2:
        return "host/" + parts[1]
    return None


def module_of_include(including_file, target):
    """The folder an include names: a path from src/ or the repository root,
    or a file beside the including one."""
    here = os.path.dirname(including_file)
    for candidate in (os.path.join(here, target), os.path.join("src", target), target):
        candidate = os.path.normpath(candidate)
        if os.path.exists(os.path.join(ROOT, candidate)):
            return module_of_file(candidate), candidate
    return None, None


def check_format(files):
    problems = []
    # One process per batch keeps this a second or two for the whole tree.
    for i in range(0, len(files), 64):
        batch = files[i:i + 64]
        res = subprocess.run(["clang-format", "--dry-run", "--Werror"] + batch, cwd=ROOT,
                             capture_output=True, text=True)
        for line in res.stderr.splitlines():
            if ": error:" in line:
                problems.append(line + "  (clang-format -i the file)")
    return problems


def find_cycle(edges):
    colour = {}
    stack = []

    def visit(node):
        colour[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if colour.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in colour:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        colour[node] = 2
        return None

    for node in sorted(edges):
        if node not in colour:
            found = visit(node)
            if found:
                return found
    return None


ENGINES = "src/platform/db/"


def engine_of(path):
    """The engine folder (src/platform/db/<engine>) a file lies in, or None."""
    if not path.startswith(ENGINES):
        return None
    rest = path[len(ENGINES):].split("/")
    return rest[0] if len(rest) > 1 else None


def check_layers(files):
    problems = []
    edges = {}
    witness = {}
    for f in files:
        src_module = module_of_file(f)
        if src_module is None:
            continue
        with open(os.path.join(ROOT, f), encoding="utf-8") as fh:
            for number, line in enumerate(fh, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                dst_module, dst_file = module_of_include(f, m.group(1))
                where = f"{f}:{number}: {line.strip()}"
                if dst_file and engine_of(f) and engine_of(dst_file) not in (None, engine_of(f)):
                    problems.append(where + "  (one engine's module includes another's)")
                if dst_module is None or dst_module == src_module:
                    continue
                if f.startswith("src/platform/") and not dst_module.startswith("platform/"):
                    problems.append(where + "  (a stand-in includes system code)")
                if f.startswith("src/") and dst_module.startswith("host/"):
                    problems.append(where + "  (the library includes the host)")
                edges.setdefault(src_module, set()).add(dst_module)
                witness.setdefault((src_module, dst_module), where)
    cycle = find_cycle(edges)
    if cycle:
        problems.append("folders include each other in a cycle: " + " -> ".join(cycle))
        for a, b in zip(cycle, cycle[1:]):
            problems.append("  " + witness[(a, b)])
    return problems


def main():
    files = tracked_sources()
    problems = check_format(files) + check_layers(files)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
