#!/usr/bin/env python3
"""Pathfinder against sampling on the realistic data (standard library only).

Runs default `korvex pathfinder` and default `korvex sample` with 4 chains on
examples/realistic.data.json with one seed, and prints both wall times and,
for every model parameter (the generated quantities left out), how far
Pathfinder's mean lies from the sampled posterior mean in posterior standard
deviations (both from the sampled draws), with the largest and the median of
these distances.

Usage: bench/pathfinder_vs_sample.py [build dir, default build] [seed]
"""
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# korvex_model's parameters; the output's other columns are generated
# quantities.
PARAMETERS = ("beta_mu", "phi_mu", "beta_sd", "phi_sd", "beta", "phi")


def read_columns(path):
    """{column name: [values]} of an output CSV, comments skipped."""
    header = None
    columns = None
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split(",")
            if header is None:
                header = fields
                columns = [[] for _ in header]
            elif len(fields) == len(header):
                for column, field in zip(columns, fields):
                    column.append(float(field))
    return dict(zip(header, columns))


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                            os.path.join(ROOT, "build"))
    seed = sys.argv[2] if len(sys.argv) > 2 else "20240611"
    korvex = os.path.join(build, "korvex")
    data = os.path.join(ROOT, "examples", "realistic.data.json")
    with tempfile.TemporaryDirectory() as workdir:
        pathfinder_csv = os.path.join(workdir, "pathfinder.csv")
        sample_csv = os.path.join(workdir, "sample.csv")
        pathfinder_wall = timed(
            [korvex, "pathfinder", "data", "file=" + data, "output",
             "file=" + pathfinder_csv, "random", "seed=" + seed])
        sample_wall = timed(
            [korvex, "sample", "num_chains=4", "data", "file=" + data,
             "output", "file=" + sample_csv, "random", "seed=" + seed])
        approx = read_columns(pathfinder_csv)
        draws = {}
        for i in range(1, 5):
            for name, values in read_columns(
                    os.path.join(workdir, "sample_%d.csv" % i)).items():
                draws.setdefault(name, []).extend(values)

    print("realistic data, seed %s (shared machine: times are indicative)"
          % seed)
    print("  pathfinder, defaults          %8.2f s wall, %d draws"
          % (pathfinder_wall, len(next(iter(approx.values())))))
    print("  sample, 4 chains, defaults    %8.2f s wall, %d draws"
          % (sample_wall, len(next(iter(draws.values())))))
    print("  pathfinder takes %.1f%% of the sampling run's time"
          % (100 * pathfinder_wall / sample_wall))

    distances = []
    print("  %-16s %12s %12s %12s %8s" % ("parameter", "sample mean",
                                           "sample sd", "pathfinder",
                                           "|d|/sd"))
    for name, values in draws.items():
        if name.split(".")[0] not in PARAMETERS or name not in approx:
            continue
        mean = math.fsum(values) / len(values)
        sd = math.sqrt(math.fsum((v - mean) ** 2 for v in values)
                       / (len(values) - 1))
        shift = statistics.fmean(approx[name]) - mean
        distance = abs(shift) / sd if sd > 0 else math.inf
        distances.append((distance, name))
        print("  %-16s %12.5g %12.5g %12.5g %8.3f"
              % (name, mean, sd, mean + shift, distance))
    largest = max(distances)
    print("  largest |pathfinder mean - sample mean| / sd: %.3f (%s)"
          % largest)
    print("  median: %.3f over %d parameters"
          % (statistics.median(d for d, _ in distances), len(distances)))


if __name__ == "__main__":
    main()
