#!/usr/bin/env python3
"""Times the korvex program as a user runs it (standard library only).

1. sample with 4 chains and default settings on examples/realistic.data.json:
   wall time, the chains' own elapsed times, the leapfrog steps of the kept
   draws and the gradients per second of sampling, against the single
   gradient rate of bench_korvex_log_prob on the same data;
2. start-up on examples/large.data.json: the time from launch until the
   program prints "Gradient evaluation took" (reading the data, building the
   model, the driver's set-up and the first gradient).

The driver's share of a run is the wall time less the chains' elapsed times
less the start-up to the first gradient; the goal is under 50 ms.

Usage: bench/run_program.py [build dir, default build]
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_draws(path):
    """(leapfrog steps of the kept draws, warm-up s, sampling s) of a file."""
    leapfrogs = 0
    warmup = sampling = 0.0
    header = None
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                m = re.search(r"([0-9.e+-]+) seconds \((Warm-up|Sampling)\)", line)
                if m and m.group(2) == "Warm-up":
                    warmup = float(m.group(1))
                elif m:
                    sampling = float(m.group(1))
                continue
            fields = line.rstrip("\n").split(",")
            if header is None:
                header = fields
                column = header.index("n_leapfrog__")
            elif len(fields) == len(header):
                leapfrogs += int(float(fields[column]))
    return leapfrogs, warmup, sampling


def startup_to_first_gradient(korvex, data, workdir):
    """Seconds from launch until "Gradient evaluation took" is printed."""
    start = time.perf_counter()
    proc = subprocess.Popen(
        [korvex, "sample", "num_samples=1", "num_warmup=1", "data",
         "file=" + data, "output", "file=" + os.path.join(workdir, "s.csv")],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
    seen = None
    for line in proc.stdout:
        if seen is None and "Gradient evaluation took" in line:
            seen = time.perf_counter() - start
    proc.wait()
    return seen


def single_gradient_seconds(build):
    """bench_korvex_log_prob's fastest time of one gradient, realistic data."""
    bench = os.path.join(build, "bench", "bench_korvex_log_prob")
    if not os.path.exists(bench):
        return None
    with tempfile.TemporaryDirectory() as workdir:
        report = os.path.join(workdir, "bench.json")
        subprocess.run(
            [bench, "--benchmark_filter=log_prob_gradient/realistic",
             "--benchmark_repetitions=5", "--benchmark_out_format=json",
             "--benchmark_out=" + report],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(report) as f:
            runs = [b for b in json.load(f)["benchmarks"]
                    if b.get("run_type") == "iteration"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return min(b["real_time"] * scale[b["time_unit"]] for b in runs)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                            os.path.join(ROOT, "build"))
    korvex = os.path.join(build, "korvex")
    examples = os.path.join(ROOT, "examples")
    with tempfile.TemporaryDirectory() as workdir:
        output = os.path.join(workdir, "fit.csv")
        start = time.perf_counter()
        subprocess.run([korvex, "sample", "num_chains=4", "data",
                        "file=" + os.path.join(examples, "realistic.data.json"),
                        "output", "file=" + output],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        wall = time.perf_counter() - start
        chains = [read_draws(os.path.join(workdir, "fit_%d.csv" % i))
                  for i in range(1, 5)]
        startup_realistic = statistics.median(
            startup_to_first_gradient(
                korvex, os.path.join(examples, "realistic.data.json"), workdir)
            for _ in range(5))
        startup_large = statistics.median(
            startup_to_first_gradient(
                korvex, os.path.join(examples, "large.data.json"), workdir)
            for _ in range(5))

    leapfrogs = sum(c[0] for c in chains)
    elapsed = sum(c[1] + c[2] for c in chains)
    sampling = sum(c[2] for c in chains)
    rate = leapfrogs / sampling if sampling > 0 else float("nan")
    print("sample, 4 chains, defaults, realistic data")
    print("  wall time                    %8.3f s" % wall)
    print("  chains' elapsed (sum)        %8.3f s" % elapsed)
    print("  leapfrog steps, kept draws   %8d" % leapfrogs)
    print("  sampling time (sum)          %8.3f s" % sampling)
    print("  gradients per second, sampling %9.0f" % rate)
    single = single_gradient_seconds(build)
    if single:
        print("  single gradient (bench)      %8.2f us = %.0f per second;"
              " sampling runs at %.0f%% of it"
              % (single * 1e6, 1 / single, 100 * rate * single))
    print("  start-up to first gradient   %8.1f ms (realistic data)"
          % (startup_realistic * 1e3))
    print("  driver's share: wall - elapsed - start-up = %.1f ms (goal < 50 ms)"
          % ((wall - elapsed - startup_realistic) * 1e3))
    print("start-up to first gradient, large data: %.1f ms"
          % (startup_large * 1e3))


if __name__ == "__main__":
    main()
