#!/usr/bin/env bash
# Runs the processBlock benchmarks and rewrites the table of figures in bench/README.md.
#   scripts/bench.sh [build folder, default build] [extra benchmark arguments...]
# With --presets first: the presets manager's saves and start-up instead, and their table.
#   scripts/bench.sh --presets [build folder, default build] [extra benchmark arguments...]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
presets=0
if [ "${1:-}" = "--presets" ]; then
    presets=1
    shift
fi
dir="${1:-$here/build}"
shift || true

cmake --build "$dir" --target TonewispBench
json="$(mktemp)"
trap 'rm -f "$json"' EXIT

if [ "$presets" -eq 1 ]; then
    "$dir/bench/TonewispBench" --benchmark_filter='^PresetsManager(FirstSave|SaveIntoLibrary|StartUp)/' \
        --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
        --benchmark_format=console --benchmark_out="$json" --benchmark_out_format=json "$@"

    python3 - "$json" "$here/bench/README.md" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'PY'
import json, sys, datetime

results, readme, cores, load = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
data = json.load(open(results))

medians = {}
for b in data["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    parts = [part for part in b["run_name"].split("/") if part != "real_time"]
    medians[(parts[0], int(parts[1]), parts[2] if len(parts) > 2 else "")] = b

def ms(value):
    return "%.0f" % value if value >= 100 else "%.1f" % value

def cell(name, size, variant=""):
    b = medians.get((name, size, variant))
    return "%s / %s ms" % (ms(b["real_time"]), ms(b["cpu_time"])) if b else "-"

rows = ["| Presets | File | First save after start | First save, started beside a waiting change | Later save | Start-up |",
        "|---:|---:|---:|---:|---:|---:|"]
for size in sorted({size for (_, size, _) in medians}):
    b = next(b for (name, s, _), b in medians.items() if s == size)
    rows.append("| %d | %.1f MB | %s | %s | %s | %s |" % (
        size, b["fileMB"], cell("PresetsManagerFirstSave", size, "0"), cell("PresetsManagerFirstSave", size, "1"),
        cell("PresetsManagerSaveIntoLibrary", size), cell("PresetsManagerStartUp", size)))

stamp = datetime.date.today().isoformat()
table = "\n".join(["<!-- presets figures -->",
                   "Measured %s on %s cores (load average %s while running); medians of three runs, wall / CPU time." % (stamp, cores, load),
                   "", *rows, "<!-- /presets figures -->"])

text = open(readme).read()
start = text.index("<!-- presets figures -->")
end = text.index("<!-- /presets figures -->") + len("<!-- /presets figures -->")
open(readme, "w").write(text[:start] + table + text[end:])
PY
    echo "bench/README.md updated"
    exit 0
fi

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
