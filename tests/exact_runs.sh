# How the tests written in shell run again a run whose picture caught up: the
# statuses of combsweep-picture-check and the limit of runs, as
# probe/verdicts.json says for every language. Sourced, not run.

# The definition's exact_attempts, and the statuses of exact, caught up and wrong.
read -r exact_attempts exact_status caught_up_status wrong_status < <(python3 -c '
import json, sys
verdicts = json.load(open(sys.argv[1]))
statuses = verdicts["statuses"]
print(verdicts["exact_attempts"], statuses["exact"], statuses["caught up"], statuses["wrong"])
' "$(dirname "${BASH_SOURCE[0]}")/../probe/verdicts.json")

# Calls RUN ATTEMPT until a run is exact, at most exact_attempts times. RUN is a command that
# runs once, judges its picture as the probe's tool does, prints the judgement and ends with
# the tool's status: a run that caught up is taken for a busy machine and run again; a wrong
# one, any other failure, or no exact run at all ends it with 1, saying so; 77 (skipped)
# ends it with 77.
exact_within() {
  local run=$1 attempt status report
  for ((attempt = 1; attempt <= exact_attempts; attempt++)); do
    status=0
    report=$("$run" "$attempt") || status=$?
    case $status in
      "$exact_status") echo "exact in run $attempt (of at most $exact_attempts): $report"; return 0 ;;
      "$caught_up_status") echo "run $attempt $report; the machine was busy: running it again" ;;
      77) echo "$report"; return 77 ;;
      *) echo "FAIL: run $attempt: $report" >&2; return 1 ;;
    esac
  done
  echo "FAIL: none of $exact_attempts runs left the exact picture: each one caught up after it was held up" >&2
  return 1
}
