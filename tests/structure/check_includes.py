#!/usr/bin/env python3
"""Checks the product's include structure: the tools of device/ stand side by side (no tool folder
includes another's headers), device/'s floors point down only (app -> tools -> results -> shell),
and no two units include each other, directly or round about (a .h and its .cpp are one unit).

Usage: check_includes.py SOURCE_ROOT. Prints every breach and exits 1 when there is one."""
import os
import re
import sys

PRODUCT = ("device", "platform", "common", "setup", "tools")
TOOLS = ("icmp", "scan", "info", "sessions")
# What each folder of device/ may include of device/ besides itself.
DEVICE_FLOORS = {
    "app": {"icmp", "scan", "info", "sessions", "results", "shell", "cli"},
    "cli": {"icmp", "scan", "info", "sessions", "results", "shell"},
    **{tool: {"results", "shell"} for tool in TOOLS},
    "results": {"shell"},
    "shell": set(),
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def units_of(root):
    """Every unit of the product with the units it includes."""
    units = {}
    for top in PRODUCT:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    included = INCLUDE.findall(source.read())
                unit = units.setdefault(os.path.splitext(path)[0], {"files": [], "includes": set()})
                unit["files"].append(path)
                unit["includes"].update(os.path.splitext(header)[0] for header in included)
    return units


def floor_breaches(units):
    breaches = []
    for unit, facts in sorted(units.items()):
        parts = unit.split("/")
        if parts[0] != "device" or len(parts) < 3:
            continue
        floor = parts[1]
        allowed = DEVICE_FLOORS.get(floor)
        for included in sorted(facts["includes"]):
            target = included.split("/")
            if target[0] != "device" or len(target) < 3 or target[1] == floor:
                continue
            if allowed is None or target[1] not in allowed:
                breaches.append(f"{unit}: device/{floor} includes {included} (device/{target[1]})")
    return breaches


def cycles(units):
    """Groups of units that include each other, found as strongly connected components."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(start):
        # Iterative Tarjan, so that deep include chains need no deep recursion.
        work = [(start, iter(sorted(units[start]["includes"])))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, following = work[-1]
            advanced = False
            for included in following:
                if included not in units:
                    continue
                if included not in index:
                    index[included] = low[included] = counter[0]
                    counter[0] += 1
                    stack.append(included)
                    on_stack.add(included)
                    work.append((included, iter(sorted(units[included]["includes"]))))
                    advanced = True
                    break
                if included in on_stack:
                    low[unit] = min(low[unit], index[included])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[unit])
            if low[unit] == index[unit]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == unit:
                        break
                if len(group) > 1:
                    found.append(sorted(group))

    for unit in sorted(units):
        if unit not in index:
            visit(unit)
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    units = units_of(sys.argv[1])
    breaches = floor_breaches(units)
    breaches += ["include cycle: " + " <-> ".join(group) for group in cycles(units)]
    for breach in breaches:
        print(breach)
    print(f"{len(units)} units read, {len(breaches)} breaches")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
