#!/usr/bin/env bash
# Runs the processBlock benchmarks and rewrites the table of figures in bench/README.md.
#   scripts/bench.sh [build folder, default build] [extra benchmark arguments...]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-$here/build}"
shift || true

cmake --build "$dir" --target TonewispBench
json="$(mktemp)"
trap 'rm -f "$json"' EXIT

"$dir/bench/TonewispBench" --benchmark_filter='^ProcessBlock' --benchmark_min_time=0.5 \
    --benchmark_format=console --benchmark_out="$json" --benchmark_out_format=json "$@"

python3 - "$json" "$here/bench/README.md" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'PY'
import json, sys, datetime

results, readme, cores, load = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
data = json.load(open(results))

rows = ["| Scenario | Block | Median | 99th pct | Worst | Allocations | Real-time priority |",
        "|---|---:|---:|---:|---:|---:|:---:|"]
for b in data["benchmarks"]:
    if b.get("run_type", "iteration") != "iteration":
        continue
    parts = b["name"].split("/")
    rows.append("| %s | %s | %.3f %% | %.2f %% | %.2f %% | %d | %s |" % (
        parts[0].replace("ProcessBlock", ""), parts[1],
        b["median_%"], b["p99_%"], b["worst_%"], int(b["allocs"]),
        "yes" if b.get("realtime", 0) else "no"))

stamp = datetime.date.today().isoformat()
table = "\n".join(["<!-- figures -->",
                   "Measured %s on %s cores (load average %s while running)." % (stamp, cores, load),
                   "", *rows, "<!-- /figures -->"])

text = open(readme).read()
start, end = text.index("<!-- figures -->"), text.index("<!-- /figures -->") + len("<!-- /figures -->")
open(readme, "w").write(text[:start] + table + text[end:])
PY
echo "bench/README.md updated"
