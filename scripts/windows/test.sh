#!/usr/bin/env bash
# Runs the Windows build's tests under wine: each test program once (one wine start per
# program, not per test), then the end-to-end script against fennowick.exe.
#   scripts/windows/test.sh <windows build folder> [<Linux fennowick_test_server>]
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
# A wine prefix of the build's own, made on first use, so no user's ~/.wine is touched.
export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no .NET or Gecko installers at start-up
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "test-windows: preparing the wine prefix"
  wineboot --init >/dev/null 2>&1
  wineserver -w
fi

# The download tests reach HTTPS servers and CONNECT proxies that a Linux program runs beside
# wine (there is no TLS server library for mingw here); they find its folder through
# FENNOWICK_TEST_HTTPS_DIR. Without the program those tests fail, saying so.
if [[ -n "${2:-}" ]]; then
  https_dir="$build/test-https"
  rm -rf "$https_dir" && mkdir -p "$https_dir" "$build/test-logs"
  "$2" "$https_dir" 3 3 >"$build/test-logs/test_server.log" 2>&1 &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null' EXIT
  for _ in $(seq 200); do
    [[ -f "$https_dir/ready" ]] || ! kill -0 "$server_pid" 2>/dev/null && break
    sleep 0.05
  done
  if [[ ! -f "$https_dir/ready" ]]; then
    echo "test-windows: the HTTPS test server did not start:"
    sed 's/^/    /' "$build/test-logs/test_server.log"
    exit 1
  fi
  FENNOWICK_TEST_HTTPS_DIR="$(winepath -w "$https_dir")"
  export FENNOWICK_TEST_HTTPS_DIR
fi

passed=0
skipped=0
failed=0
failures=()
while IFS= read -r program; do
  name="$(basename "$program" .exe)"
  log="$build/test-logs/$name.log"
  mkdir -p "$(dirname "$log")"
  # On a pseudo-terminal wine gives the program a console (the keys and code-page tests write
  # to one), whether or not this script runs at a terminal; the output goes to the log.
  command="wine $(printf %q "$program") --gtest_brief=1 >$(printf %q "$log") 2>&1"
  (cd "$build" && script -qec "$command" /dev/null </dev/null >/dev/null)
  status=$?
  ran_ok=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)
  # Brief output names each failed test once, and gives no count of them.
  ran_bad=$(tr -d '\r' <"$log" | grep -ac '^\[  FAILED  \] .* ([0-9]* ms)$')
  ran_skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)
  passed=$((passed + ${ran_ok:-0}))
  skipped=$((skipped + ${ran_skipped:-0}))
  failed=$((failed + ${ran_bad:-0}))
  if ((status != 0)); then
    ((${ran_bad:-0} > 0)) || failed=$((failed + 1))
    failures+=("$name")
    echo "test-windows: $name failed (status $status):"
    grep -aE '^\[  FAILED  \]|Failure|error' "$log" | head -40 | sed 's/^/    /'
  else
    echo "test-windows: $name: ${ran_ok:-0} passed, ${ran_skipped:-0} skipped"
  fi
  # Why tests were skipped, each reason once with how many it skipped (the Windows programs
  # end their lines with CRLF).
  tr -d '\r' <"$log" | grep -a -A1 ': Skipped$' | grep -av -e ': Skipped$' -e '^--$' |
    sort | uniq -c | sed 's/^ *\([0-9]*\) /    skipped \1: /'

done < <(find "$build" -name '*_tests.exe' -not -path '*/deps/*' | sort)

if bash "$root/scripts/windows/e2e.sh" "$build/src/fennowick.exe" wine; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  failures+=(e2e)
fi
wineserver -k 2>/dev/null || true

((${#failures[@]} == 0)) || echo "test-windows: failing: ${failures[*]}"
echo "test-windows: $passed passed, $skipped skipped, $failed failed"
((failed == 0))
