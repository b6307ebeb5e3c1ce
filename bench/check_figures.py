#!/usr/bin/env python3
"""Runs the benchmarks that guard the plugin call's cost briefly, interleaved, and fails when a
figure is past its limit: 1.5 times its target, loose enough for a noisy 2-core machine and
tight enough to catch a plugin call that became several times dearer. Prints every figure.

Usage: check_figures.py PADWATCH_BENCH
"""
import json
import os
import subprocess
import sys
import tempfile

# (what, numerator, denominator or None, target, "max" or "min").
# A ratio is a median over the median of BM_Baseline/file_sink:0 of the same run; a rate is a
# counter's median.
FIGURES = [
    ("six countdowns / baseline", "BM_DrawCountdowns/timers:6/file_sink:0", "real_time", 1.6, "max"),
    ("a frame with no timer / baseline", "BM_DrawCountdowns/timers:0/file_sink:0", "real_time", 0.12, "max"),
    ("a pickup on pad 5 / baseline", "BM_OnPickup/hit:1", "real_time", 0.12, "max"),
    ("automatic pickups per second", "BM_AutomaticPickups", "pickups_per_s", 5e6, "min"),
    ("hook events fired per second", "BM_EventDispatch/events:1000000/iterations:3", "events_per_s", 6.6e6, "min"),
]
BASELINE = "BM_Baseline/file_sink:0"
SLACK = 1.5


def main():
    bench = sys.argv[1]
    pattern = "DrawCountdowns/timers:(0|6)/file_sink:0$|OnPickup/hit:1$|Baseline/file_sink:0$|AutomaticPickups|EventDispatch/events:1000000"
    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "figures.json")
        subprocess.run(
            [bench, "--benchmark_filter=" + pattern, "--benchmark_enable_random_interleaving=true",
             "--benchmark_repetitions=9", "--benchmark_min_time=0.1", "--benchmark_report_aggregates_only=true",
             "--benchmark_out=" + report, "--benchmark_out_format=json"],
            check=True, stdout=subprocess.DEVNULL)
        with open(report) as file:
            results = json.load(file)
    medians = {}
    for entry in results["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"]] = entry
    baseline = medians[BASELINE]["real_time"]
    failed = []
    for what, name, field, target, kind in FIGURES:
        value = medians[name][field]
        if field == "real_time":
            value /= baseline
        limit = target * SLACK if kind == "max" else target / SLACK
        bad = value > limit if kind == "max" else value < limit
        shown = f"{value:.3f}" if field == "real_time" else f"{value / 1e6:.2f} M"
        goal = f"{target:g}" if field == "real_time" else f"{target / 1e6:g} M"
        bound = f"{limit:.3f}" if field == "real_time" else f"{limit / 1e6:.2f} M"
        side = "<=" if kind == "max" else ">="
        print(f"bench-check: {what}: {shown} (target {side} {goal}, fails past {bound})"
              + ("  FAILED" if bad else ""))
        if bad:
            failed.append(what)
    print(f"bench-check: baseline {baseline:.0f} ns")
    if failed:
        print("bench-check: past the limit: " + ", ".join(failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
