#!/usr/bin/env bash
# The bounded rerun of the shell tests that need the exact picture
# (exact_within, tests/exact_runs.sh) on scripted judgements, as the table
# that every language's rerun is tested with says (tests/exact_runs_cases.txt):
# a caught-up run is run again, at most the limit of probe/verdicts.json; a
# wrong one, or no exact one within the limit, fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/exact_runs.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# "limit", "limit-1" or a number.
count_of() {
  case $1 in
    limit) echo "$exact_attempts" ;;
    limit-1) echo $((exact_attempts - 1)) ;;
    *) echo "$1" ;;
  esac
}

# A run of the table's row: notes its number, says "judgement N" and ends with the status of
# the row's Nth judgement.
scripted_run() {
  echo "$1" >>"$scratch/runs"
  echo "judgement $1"
  case ${judgements[$1 - 1]} in
    exact) return "$exact_status" ;;
    "caught up") return "$caught_up_status" ;;
    wrong) return "$wrong_status" ;;
  esac
}

while IFS='|' read -r what listed runs passes; do
  [[ -z ${what// /} || $what == \#* ]] && continue
  what=$(echo $what) runs=$(count_of $(echo $runs)) passes=$(echo $passes)
  judgements=()
  IFS=',' read -ra items <<<"$listed"
  for item in "${items[@]}"; do
    item=$(echo $item)
    verdict=${item%% x *}
    times=1
    [[ $item == *" x "* ]] && times=$(count_of "${item##* x }")
    for ((i = 0; i < times; i++)); do judgements+=("$verdict"); done
  done
  rm -f "$scratch/runs"
  status=0
  said=$(exact_within scripted_run 2>&1) || status=$?
  took=$(wc -l <"$scratch/runs")
  ((took == runs)) || fail "$what: took $took runs, want $runs"
  if [[ $passes == passes ]]; then
    ((status == 0)) || fail "$what: failed: $said"
  else
    ((status == 1)) || fail "$what: ended with $status: $said"
    if [[ ${judgements[took - 1]} == wrong ]]; then want="FAIL: run $took: judgement $took"; else want="none of $exact_attempts runs"; fi
    [[ $said == *"$want"* ]] || fail "$what: said $said"
  fi
  echo "ok: $what: $took runs, status $status"
done <"$here/exact_runs_cases.txt"
