#!/usr/bin/env bash
# Builds and runs the updater benchmark (median of 5 repetitions) and prints
# the SHA-256 throughput ratio against sha256sum measured in the same run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FW_BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DFW_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target update_bench >/dev/null
"$build/update_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$build/update_bench.json" --benchmark_out_format=json
python3 - "$build/update_bench.json" <<'PY'
import json, sys
runs = {b["run_name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
ours, tool = runs["BM_Sha256File"]["real_time"], runs["BM_Sha256sumTool"]["real_time"]
delta = runs["BM_ApplyDelta"]
print(f"delta apply: {delta['bytes_per_second'] / 2**20:.0f} MiB/s (median)")
print(f"SHA-256 of a 64 MiB file: ours {ours:.1f} ms, sha256sum {tool:.1f} ms, ratio ours/sha256sum = {ours / tool:.2f}")
PY
