#!/usr/bin/env bash
# Runs the processBlock benchmarks and rewrites the table of figures in bench/README.md.
#   scripts/bench.sh [build folder, default build] [extra benchmark arguments...]
# With --presets first: what the message thread waits for when an instance saves into a presets
# library (save call, longest stall, start-up) instead, and their table.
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
    before="$(cut -d' ' -f1-3 /proc/loadavg)"
    "$dir/bench/TonewispBench" --benchmark_filter='^PresetsManager(LaterSave|FirstSave|SaveWhileLocked|DamagedFile)/' \
        --benchmark_repetitions=3 --benchmark_display_aggregates_only=true \
        --benchmark_format=console --benchmark_out="$json" --benchmark_out_format=json "$@"

    python3 - "$json" "$here/bench/README.md" "$(nproc)" "$before" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'PY'
import json, sys, datetime, statistics

results, readme, cores, before, after = sys.argv[1:6]
data = json.load(open(results))

# Every run of every scenario (one per repetition), by its name without the fixed suffixes.
runs = {}
failed = ["%s: %s" % (b["name"], b.get("error_message", "")) for b in data["benchmarks"] if b.get("error_occurred")]
if failed:
    sys.exit("bench/README.md not updated, runs failed:\n" + "\n".join(failed))
for b in data["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    parts = [p for p in b["run_name"].split("/") if not p.startswith("iterations:") and p != "manual_time"]
    runs.setdefault("/".join(parts), []).append(b)

def ms(value):
    return "{:,.0f}".format(value) if value >= 100 else "%.1f" % value

goal = 50.0
scenarios = [("PresetsManagerLaterSave/%d", "later save"),
             ("PresetsManagerFirstSave/%d/0", "first save after start"),
             ("PresetsManagerFirstSave/%d/1", "first save, started beside a waiting change"),
             ("PresetsManagerSaveWhileLocked/%d", "save while another instance holds the lock for 300 ms")]
rows = []
for size in (100, 4000, 20000):
    rows += [("%d" % size, name % size, label) for name, label in scenarios]
rows += [("damaged", "PresetsManagerDamagedFile/0", "first save, started beside 50 MB of random bytes"),
         ("damaged", "PresetsManagerDamagedFile/1", "first save, started beside the 20000 presets cut at 50 MB")]

lines = ["| Presets | Scenario | File | Save call, mean / longest | Longest stall, median / worst | Start-up | Within 50 ms |",
         "|---:|---|---:|---:|---:|---:|:---:|"]
for presets, name, label in rows:
    found = runs.get(name)
    if not found:
        lines.append("| %s | %s | - | - | - | - | - |" % (presets, label))
        continue
    c = lambda key: [b[key] for b in found]
    save, longest = statistics.median(c("save_ms")), max(c("save_max_ms"))
    stall, worst = statistics.median(c("stall_ms")), max(c("stall_ms"))
    lines.append("| %s | %s | %.1f MB | %s / %s ms | %s / %s ms | %s ms | %s |" % (
        presets, label, statistics.median(c("fileMB")), ms(save), ms(longest), ms(stall), ms(worst),
        ms(statistics.median(c("start_ms"))), "yes" if max(longest, worst) <= goal else "no"))

repetitions = max((len(found) for found in runs.values()), default=0)
stamp = datetime.date.today().isoformat()
table = "\n".join(["<!-- presets figures -->",
                   "Measured %s on %s cores (load average %s at the start, %s at the end); %d runs of each scenario."
                   % (stamp, cores, before, after, repetitions),
                   "", *lines, "<!-- /presets figures -->"])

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
