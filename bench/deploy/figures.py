#!/usr/bin/env python3
"""Checks and figures of the deploy benchmark (bench/deploy/run.sh).

  figures.py deployed-files <cache.toml>          NUL-separated target paths of the cache
  figures.py check-warm <warm summary> <cold summary> <cache.toml> <sha256sum output>
  figures.py flip-variable <config.toml>           a variable every target uses, changed
  figures.py changed-value                         the changed variable's line
  figures.py report <results dir> <main size>     min/median/max and every ratio
"""

import json
import re
import statistics
import sys
import tomllib
from pathlib import Path


def cache_entries(cache_file):
    with open(cache_file, "rb") as f:
        document = tomllib.load(f)
    for features in document.get("providers", {}).values():
        for items in features.values():
            for entry in items.values():
                yield entry["target"], entry["hash"]


def deployed_files(cache_file):
    targets = sorted({target for target, _ in cache_entries(cache_file)})
    sys.stdout.write("".join(target + "\0" for target in targets))


def summary_counts(path):
    match = re.fullmatch(r"(\d+) written, (\d+) skipped\n", Path(path).read_text())
    if not match:
        sys.exit(f"unexpected deploy summary in {path}: {Path(path).read_text()!r}")
    return int(match.group(1)), int(match.group(2))


def check_warm(warm_summary, cold_summary, cache_file, sums_file):
    written, skipped = summary_counts(warm_summary)
    cold_written, cold_skipped = summary_counts(cold_summary)
    if written != 0 or skipped != cold_written + cold_skipped:
        sys.exit(f"warm deploy was not all unchanged: {written} written, {skipped} skipped")
    recorded = dict(cache_entries(cache_file))
    hashed = {}
    for line in Path(sums_file).read_text().splitlines():
        digest, name = line.split("  ", 1)
        hashed[name] = digest
    if recorded != hashed:
        sys.exit("the files on disk do not hold the hashes recorded in cache.toml")


# The value every bench template uses, and the one a changed deploy alternates it with.
PROJECT = "project = 'Fennowick Bench'"
PROJECT_CHANGED = "project = 'Fennowick Bench, changed'"


def flip_variable(config_file):
    path = Path(config_file)
    text = path.read_text()
    if PROJECT_CHANGED in text:
        text = text.replace(PROJECT_CHANGED, PROJECT)
    elif PROJECT in text:
        text = text.replace(PROJECT, PROJECT_CHANGED)
    else:
        sys.exit(f"no project variable in {config_file}")
    path.write_text(text)


def timings(results, name):
    data = json.loads((results / f"{name}.json").read_text())
    return {r["command"]: r["times"] for r in data["results"]}


def cpu_times(results, name):
    """Mean user plus system time of each command, in seconds."""
    data = json.loads((results / f"{name}.json").read_text())
    return {r["command"]: r["user"] + r["system"] for r in data["results"]}


def line(label, times):
    return (f"  {label:<18} min {min(times):8.3f} s  median {statistics.median(times):8.3f} s"
            f"  max {max(times):8.3f} s  ({len(times)} runs)")


def ratio_row(figure, value, goal, met):
    return f"  {figure:<44} {value:<10} goal {goal:<16} {'met' if met else 'not met'}"


def report(results, main_size):
    results = Path(results)
    cores = int((results / "nproc.txt").read_text())
    rows = []

    print("timings")
    cold = timings(results, "cold")
    warm = timings(results, "warm")
    changed = timings(results, "changed")
    parallel = timings(results, "cores")
    for group in (cold, warm, changed, parallel):
        for label, times in group.items():
            print(line(label, times))
    med = statistics.median

    cold_ratio = med(cold["cold deploy"]) / med(cold["cp -r, sync"])
    rows.append(ratio_row("cold deploy / cp -r, sync", f"{cold_ratio:.2f}x", "<= 1.5x",
                          cold_ratio <= 1.5))
    warm_ratio = med(warm["warm deploy"]) / med(warm["sha256sum"])
    rows.append(ratio_row("warm deploy / sha256sum", f"{warm_ratio:.2f}x", "<= 1.2x",
                          warm_ratio <= 1.2))
    # The deploy runs on every core and sha256sum on one: the wall clock flatters the deploy,
    # the processor time it took does not.
    warm_cpu = cpu_times(results, "warm")
    cpu_ratio = warm_cpu["warm deploy"] / warm_cpu["sha256sum"]
    rows.append(ratio_row("warm deploy / sha256sum, CPU time", f"{cpu_ratio:.2f}x", "<= 3x",
                          cpu_ratio <= 3))
    changed_ratio = med(changed["changed deploy"]) / med(changed["replace_files"])
    written, skipped = summary_counts(results / "changed_summary.txt")
    rows.append(f"  {'changed deploy / replace_files':<44} {changed_ratio:.2f}x      "
                f"no goal ({written} of {written + skipped} units written)")
    speedup = med(parallel["one core"]) / med(parallel["all cores"])
    rows.append(ratio_row(f"one core / all {cores} cores", f"{speedup:.2f}x",
                          f">= {0.6 * cores:.1f}x", speedup >= 0.6 * cores))

    per_unit = {}
    per_added = {}
    previous = None
    for path in sorted(results.glob("scale_*.json"), key=lambda p: int(p.stem.split("_")[1])):
        size = int(path.stem.split("_")[1])
        times = timings(results, path.stem)[f"cold deploy {size}"]
        written, skipped = summary_counts(results / f"summary_{size}.txt")
        units = written + skipped
        per_unit[size] = med(times) / units
        # What each added unit cost over the smaller workspace, without the fixed start-up.
        added = ""
        if previous:
            per_added[size] = (med(times) - previous[0]) / (units - previous[1])
            added = f", {per_added[size] * 1e6:.1f} us per unit added"
        previous = (med(times), units)
        print(line(f"{size} commands", times) + f"  {per_unit[size] * 1e6:.1f} us/unit "
              f"({units} units{added})")
    if per_unit:
        spread = max(per_unit.values()) / min(per_unit.values())
        sizes = "/".join(str(s) for s in per_unit)
        rows.append(ratio_row(f"time per unit, max/min over {sizes}", f"{spread:.2f}x",
                              "<= 1.3x", spread <= 1.3))
    if len(per_added) > 1:
        # The same without the fixed cost of a run (start-up, the flushes), which the first
        # figure spreads over fewer units in a smaller workspace.
        spread = max(per_added.values()) / min(per_added.values())
        rows.append(ratio_row("time per unit added, max/min", f"{spread:.2f}x", "<= 1.3x",
                              spread <= 1.3))

    print("memory")
    for path in sorted(results.glob("rss_*.txt"), key=lambda p: int(p.stem.split("_")[1])):
        size = int(path.stem.split("_")[1])
        rss = int(path.read_text().split()[-1]) * 1024
        output = int((results / f"size_{size}.txt").read_text())
        allowed = 2 * output + 50 * 2**20
        print(f"  {size} commands: peak RSS {rss / 2**20:.1f} MiB, rendered output "
              f"{output / 2**20:.1f} MiB")
        if size == main_size or size == max(per_unit, default=size):
            rows.append(ratio_row(f"peak RSS / (2 x output + 50 MiB), {size}",
                                  f"{rss / allowed:.2f}", "<= 1", rss <= allowed))

    print(f"ratios ({main_size} commands unless said)")
    for row in rows:
        print(row)


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "deployed-files":
        deployed_files(*args)
    elif command == "check-warm":
        check_warm(*args)
    elif command == "flip-variable":
        flip_variable(*args)
    elif command == "changed-value":
        print(PROJECT_CHANGED)
    elif command == "report":
        report(args[0], int(args[1]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
