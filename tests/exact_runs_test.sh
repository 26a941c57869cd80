#!/usr/bin/env bash
# How the shell tests that need the exact picture run again (exact_runs,
# tests/exact_runs.sh): after each run they ask the probe's one rerun
# (combsweep-exact-runs, DECIDE, whose decisions the probe's tests check
# against the table tests/exact_runs_cases.txt) and do as it says: done once a
# run is exact, again after one that caught up, failing with its words on a
# wrong one; a skipped run ends it as skipped.
#
#   exact_runs_test.sh DECIDE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/exact_runs.sh"
decide=${1:?usage: exact_runs_test.sh DECIDE}
read -r exact caught_up wrong limit < <(python3 -c '
import json, sys
verdicts = json.load(open(sys.argv[1]))
statuses = verdicts["statuses"]
print(statuses["exact"], statuses["caught up"], statuses["wrong"], verdicts["exact_attempts"])
' "$here/../probe/verdicts.json")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A run of the case: notes its number, says "judgement N" and ends with the Nth status.
scripted_run() {
  echo "$1" >>"$scratch/runs"
  echo "judgement $1"
  return "${statuses[$1 - 1]}"
}

caught_up_every_run=$(printf "$caught_up %.0s" $(seq "$limit"))
while IFS='|' read -r what listed runs status words; do
  read -ra statuses <<<"$listed"
  rm -f "$scratch/runs"
  ended=0
  said=$(exact_runs "$decide" scripted_run 2>&1) || ended=$?
  took=$(wc -l <"$scratch/runs")
  ((took == runs)) || fail "$what: took $took runs, want $runs"
  ((ended == status)) || fail "$what: ended with $ended: $said"
  [[ $said == *"$words"* ]] || fail "$what: said $said"
  echo "ok: $what: $took runs, status $ended"
done <<CASES
exact at once|$exact|1|0|exact in run 1
caught up, then exact|$caught_up $exact|2|0|exact in run 2
caught up, then wrong|$caught_up $wrong|2|1|FAIL: run 2: judgement 2
caught up every run|$caught_up_every_run|$limit|1|none of $limit runs
skipped|77|1|77|judgement 1
CASES
