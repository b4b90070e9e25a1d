#!/usr/bin/env python3
"""How many objects a change to each engine header rebuilds.

Configures and builds a Ninja tree (once; later runs reuse it), then for every engine/*.h
moves its modification time forward, asks `ninja -n` which objects it would compile, and puts
the time back, so the tree stays built and nothing is recompiled. Prints a Markdown table,
worst header first.

The dry runs read a copy of build.ninja without the edge that re-runs CMake: the source globs
are re-checked on every run, and a dry run stops at that step.

  taskset -c 4-14 python3 tools/header_cost.py            # build-ninja/, -j4
  python3 tools/header_cost.py --build-dir build-ninja --jobs 4 --limit 0.33

With --limit, exits non-zero when some header rebuilds more than that share of the objects.
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
COMPILE = re.compile(r"Building CXX object (\S+\.o)\b")


DRY = "header_cost.ninja"


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, text=True, capture_output=True, **kw).stdout


def write_dry_manifest(build):
    """build.ninja without its `build build.ninja: RERUN_CMAKE ...` statement."""
    out, skipping = [], False
    for line in (build / "build.ninja").read_text().splitlines():
        if line.startswith("build build.ninja:"):
            skipping = True
            continue
        if skipping and (line.startswith(" ") or not line.strip()):
            continue
        skipping = False
        out.append(line)
    (build / DRY).write_text("\n".join(out) + "\n")


def objects_to_compile(build):
    out = run(["ninja", "-C", str(build), "-f", DRY, "-n"])
    return [m.group(1) for m in COMPILE.finditer(out)]


def all_objects(build):
    out = run(["ninja", "-C", str(build), "-f", DRY, "-t", "targets", "all"])
    return sorted({line.split(":")[0] for line in out.splitlines() if line.split(":")[0].endswith(".o")})


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build-dir", default=str(ROOT / "build-ninja"))
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--limit", type=float, help="fail when a header rebuilds more than this share")
    args = ap.parse_args()
    build = pathlib.Path(args.build_dir)

    if not (build / "build.ninja").exists():
        run(["cmake", "-G", "Ninja", "-S", str(ROOT), "-B", str(build)])
    subprocess.run(["ninja", "-C", str(build), f"-j{args.jobs}"], check=True, stdout=subprocess.DEVNULL)
    write_dry_manifest(build)
    if objects_to_compile(build):
        sys.exit("the tree is not up to date after a build; cannot measure")

    total = len(all_objects(build))
    rows = []
    for header in sorted((ROOT / "engine").glob("*.h")):
        st = header.stat()
        try:
            # Newer than every object: an hour past now (or past its own time, if that is later).
            later = max(time.time_ns(), st.st_mtime_ns) + 3_600_000_000_000
            os.utime(header, ns=(st.st_atime_ns, later))
            n = len(objects_to_compile(build))
        finally:
            os.utime(header, ns=(st.st_atime_ns, st.st_mtime_ns))
        rows.append((n, header.relative_to(ROOT).as_posix()))
    rows.sort(key=lambda r: (-r[0], r[1]))

    print(f"| header | objects rebuilt (of {total}) | share |")
    print("|---|---:|---:|")
    for n, name in rows:
        print(f"| {name} | {n} | {n / total:.0%} |")
    worst = rows[0][0] / total if rows else 0
    print(f"\nworst: {rows[0][1]} rebuilds {rows[0][0]} of {total} ({worst:.0%})")
    if args.limit is not None and worst > args.limit:
        sys.exit(f"over the limit of {args.limit:.0%}")


if __name__ == "__main__":
    main()
