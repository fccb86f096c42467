# shellcheck shell=bash
# The steps of tools/run-main.sh and tools/run-tests.sh (sourced by both,
# which run under `set -euo pipefail`): each step's own output goes to a
# log, and the terminal gets one line per step, "<script>: <step> took N s"
# with what the step says of itself. A build shows ninja's progress: on a
# terminal one line rewritten in place, elsewhere (CI, a pipe) a line at
# each quarter; its compiler messages stay in the log. A step that fails
# names the log and shows what went wrong: from a build the failed
# commands' messages, from any other step the last lines it wrote.
#
#   steps_begin NAME LOG          the script's name (each line's prefix), the log
#   steps_run [--tell] STEP CMD   runs CMD; --tell: its last line is shown
#   steps_build STEP CMD          runs a ninja build (cmake --build)
#   steps_took SECONDS            "12 s", "4 min 2 s"
#   steps_end                     "<script>: done in <the time since steps_begin>"
#
# A failing step ends the script with the step's status. STEPS_TIME_FILE,
# when set, is a file whose text (GNU time's report, written with -o) is
# shown after the step's line and then emptied.

steps_begin() {
  steps_start=$SECONDS
  steps_name=$1
  steps_log=$2
  mkdir -p "$(dirname "$steps_log")"
  : >"$steps_log"
}

steps_took() {
  local s=$1
  if [ "$s" -lt 60 ]; then
    echo "$s s"
  else
    echo "$((s / 60)) min $((s % 60)) s"
  fi
}

steps_end() {
  echo "$steps_name: done in $(steps_took $((SECONDS - steps_start)))"
}

# Appends a step's header to the log; prints the number of the header's
# line (the step's output follows it).
steps_header() {
  printf '\n==== %s: %s\n' "$1" "${*:2}" >>"$steps_log"
  wc -l <"$steps_log"
}

# GNU time's report when there is one, then the step's line (its time,
# then `said`).
steps_done() {
  local step=$1 took=$2 said=$3
  if [ -n "${STEPS_TIME_FILE:-}" ] && [ -s "$STEPS_TIME_FILE" ]; then
    echo "$steps_name: $step used $(tail -n 1 "$STEPS_TIME_FILE")"
    : >"$STEPS_TIME_FILE"
  fi
  echo "$steps_name: $step took $took s$said"
}

# The failed step: the log's path, then the build's failed commands
# (ninja's "FAILED:" line and the messages after it, without the command
# line itself, at most 40 lines), else the step's last 20 lines.
steps_failure() {
  local step=$1 from=$2 status=$3 took=$4 errors
  echo "$steps_name: $step failed (status $status) after $(steps_took "$took"); its log: $steps_log" >&2
  errors=$(tail -n "+$((from + 1))" "$steps_log" | awk '
    /^FAILED: / { failed = 1; print; skip = 1; next }
    skip { skip = 0; next }
    /^ninja: build stopped/ { failed = 0 }
    failed { print }' | head -n 40)
  if [ -z "$errors" ]; then errors=$(tail -n "+$((from + 1))" "$steps_log" | tail -n 20); fi
  printf '%s\n' "$errors" | sed 's/^/  /' >&2
}

steps_run() {
  local tell=0 step start=$SECONDS from status=0 last=
  if [ "$1" = --tell ]; then
    tell=1
    shift
  fi
  step=$1
  shift
  from=$(steps_header "$step" "$@")
  "$@" >>"$steps_log" 2>&1 </dev/null || status=$?
  if [ "$status" -ne 0 ]; then
    steps_failure "$step" "$from" "$status" $((SECONDS - start))
    exit "$status"
  fi
  if [ "$tell" = 1 ]; then
    # Without the command's own prefix ("setup: ").
    last=$(tail -n "+$((from + 1))" "$steps_log" | grep -v '^[[:space:]]*$' | tail -n 1 |
      sed 's/^[A-Za-z-]*: //' || true)
  fi
  steps_done "$step" $((SECONDS - start)) "${last:+: $last}"
}

# Reads ninja's output and shows its status lines ("[n/total] ...", as
# NINJA_STATUS below makes them) as the build's progress.
steps_progress() {
  local step=$1 line finished=0 total=0 shown=-1 tty=0
  if [ -t 1 ]; then tty=1; fi
  while IFS= read -r line; do
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]] || continue
    # "[0/2] Re-checking globbed directories..." comes before the build's
    # own count.
    [ "${BASH_REMATCH[1]}" -gt 0 ] || continue
    finished=${BASH_REMATCH[1]}
    total=${BASH_REMATCH[2]}
    if [ "$tty" = 1 ]; then
      printf '\r\033[K%s: %s: %d of %d' "$steps_name" "$step" "$finished" "$total"
    elif [ $((finished * 4 / total)) -gt "$shown" ]; then
      shown=$((finished * 4 / total))
      echo "$steps_name: $step: $finished of $total"
    fi
  done
  if [ "$tty" = 1 ] && [ "$total" -gt 0 ]; then printf '\r\033[K'; fi
  return 0
}

steps_build() {
  local step=$1 start=$SECONDS from status made
  shift
  from=$(steps_header "$step" "$@")
  set +e +o pipefail
  NINJA_STATUS='[%f/%t] ' "$@" </dev/null 2>&1 | tee -a "$steps_log" | steps_progress "$step"
  status=${PIPESTATUS[0]}
  set -e -o pipefail
  if [ "$status" -ne 0 ]; then
    steps_failure "$step" "$from" "$status" $((SECONDS - start))
    exit "$status"
  fi
  made=$(tail -n "+$((from + 1))" "$steps_log" | grep -cE '^\[[1-9][0-9]*/[0-9]+\] ' || true)
  if [ "$made" -eq 0 ]; then
    steps_done "$step" $((SECONDS - start)) " (nothing to do)"
  else
    steps_done "$step" $((SECONDS - start)) " ($made steps)"
  fi
}
