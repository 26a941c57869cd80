# How the tests written in shell run again a run whose picture caught up:
# after each run, the probe's one rerun (combsweep-exact-runs) decides whether
# the test has passed, has failed or runs again. Sourced, not run.

# Calls RUN ATTEMPT until the probe's rerun, the command DECIDE, says that the test has passed
# or failed. RUN is a command that runs once, judges its picture as the probe's tool does,
# prints the judgement and ends with the tool's status (any other status for a run that failed
# otherwise); 77 (skipped) ends it with 77. Ends with 0 when the test has passed, 1 when it has
# failed, saying what DECIDE said.
exact_runs() {
  local decide=$1 run=$2 attempt status report runs= words decision
  for ((attempt = 1; ; attempt++)); do
    status=0
    report=$("$run" "$attempt") || status=$?
    ((status == 77)) && { echo "$report"; return 77; }
    runs+="$status $(tr '\n' ' ' <<<"$report")"$'\n'
    decision=0
    words=$(printf '%s' "$runs" | "$decide") || decision=$?
    case $decision in
      0) echo "$words"; return 0 ;;
      3) echo "$words" ;;
      *) echo "FAIL: $words" >&2; return 1 ;;
    esac
  done
}
