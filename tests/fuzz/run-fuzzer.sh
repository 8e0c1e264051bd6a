#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time from its seeds (plus a few made
# here that are too large to keep in the repository) and fails on any crash,
# leak, sanitizer report or time-out. Usage: run-fuzzer.sh FUZZER SEEDS SECONDS
set -euo pipefail
fuzzer=$1 seeds=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
cp "$seeds"/* "$work/corpus/"
# Nesting far past the bound, closed and unclosed, in the id and the params.
python3 - "$work/corpus" <<'PY'
import sys, os
out = sys.argv[1]
deep = "[" * 5000 + "]" * 5000
open(os.path.join(out, "deep-id"), "w").write('{"jsonrpc":"2.0","id":%s,"method":"tools/call"}' % deep)
open(os.path.join(out, "deep-params"), "w").write('{"jsonrpc":"2.0","id":1,"method":"tools/call","params":%s}' % deep)
open(os.path.join(out, "deep-open"), "w").write("{" * 20000)
# The same past the bound of the storage and envelope readers: a settings
# document with a deep section, and an envelope with a deep body.
open(os.path.join(out, "deep-settings"), "w").write('{"app":{"x":%s},"pet":{},"widget":{},"workshop":{}}' % deep)
open(os.path.join(out, "deep-envelope"), "w").write('{"code":200,"message":"ok","body":%s}' % deep)
open(os.path.join(out, "deep-in-string"), "w").write('{"code":200,"body":"%s"}' % ("[" * 5000))
PY
"$fuzzer" ${dict:+-dict="$dict"} -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 -seed=1 \
  -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" 2>&1 | tail -n 25
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -e "$crash" ] && { echo "reproducer: $crash"; head -c 400 "$crash" | od -c | head -20; }
  done
fi
exit "$status"
