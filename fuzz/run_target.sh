#!/usr/bin/env bash
# Runs one fuzz target for a bounded time over a scratch corpus seeded from
# the committed one. On a finding the reproducer is printed (base64) so the
# CI log alone is enough to replay it:
#   base64 -d > crash.bin; <target> crash.bin
set -uo pipefail
target="$1" seeds="$2" work="$3" seconds="$4"
name=$(basename "$target")
rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds"
rc=$?
if [ $rc -ne 0 ]; then
  for f in "$work"/artifacts/*; do
    [ -e "$f" ] || continue
    echo "=== reproducer $(basename "$f") of $name, $(stat -c %s "$f") bytes, base64:"
    base64 -w 76 "$f"
    echo "=== end of reproducer"
  done
fi
exit $rc
