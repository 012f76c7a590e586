#!/usr/bin/env bash
# Drives the program through a workspace's life: init, deploy, a second deploy that changes
# nothing, a file the user edited, the configuration views and undeploy. Exits non-zero on the
# first step that does not do what it should.
#   scripts/windows/e2e.sh <program> [launcher...]     e.g.  e2e.sh build-windows/src/fennowick.exe wine
set -euo pipefail
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
shift
launcher=("$@")
# A name beyond ASCII: paths cross to the system as UTF-8 text and must come back whole.
work="$(mktemp -d -t "fennowick-café.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
passed=0
failed=0

# Runs the program with no terminal, keeping its output in $out and its status in $status.
run() {
  status=0
  out="$("${launcher[@]}" "$program" "$@" </dev/null 2>&1)" || status=$?
}

check() {  # <what> <command...>
  local what="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "e2e: FAILED: $what" >&2
    echo "$out" | sed 's/^/    /' >&2
  fi
}

has() { grep -qF -- "$1" <<<"$out"; }
digest() { sha256sum "$@" | cut -d' ' -f1; }
deployed=(.mycode/instructions.md .mycode/commands/hello.md .mycode/mcp.json)

run init --template advanced --features command,instruction,mcp --targets mycode
check "init succeeds" test "$status" -eq 0
check "init writes the configuration" test -f .fennowick/config.toml -a -f .fennowick/local.config.toml

# A folder outside the workspace, linked from inside .fennowick: starting afresh removes the
# link and never what it points to.
outside="$work.outside"
mkdir -p "$outside"
echo "not yours" >"$outside/keep.txt"
trap 'rm -rf "$work" "$outside"' EXIT
ln -s "$outside" .fennowick/linked
run init --force --template advanced --features command,instruction,mcp --targets mycode
check "init --force leaves the linked folder's files" test -f "$outside/keep.txt"
if [[ "${launcher[*]}" == *wine* ]]; then
  # Wine removes no link to a folder that Linux made (RemoveDirectoryW answers "not empty"):
  # the run fails, and must still leave the outside folder alone.
  echo "e2e: skipped: removing a link to a folder (wine cannot remove one)"
  rm .fennowick/linked
  run init --force --template advanced --features command,instruction,mcp --targets mycode
else
  check "init --force removes the link" test ! -L .fennowick/linked -a ! -e .fennowick/linked
fi
check "init --force succeeds" test "$status" -eq 0

run deploy --offline
check "deploy succeeds" test "$status" -eq 0
check "deploy reports three files written" has "3 written"
for file in "${deployed[@]}"; do check "deploy writes $file" test -s "$file"; done
check "deployed text has no CRLF" bash -c '! grep -q $'"'"'\r'"'"' .mycode/instructions.md'
check "the MCP file is JSON" python3 -c 'import json,sys; json.load(open(".mycode/mcp.json"))'
before="$(digest "${deployed[@]}")"

run deploy --offline
check "a second deploy succeeds" test "$status" -eq 0
check "a second deploy writes nothing" has "0 written"
check "a second deploy leaves the files as they were" test "$(digest "${deployed[@]}")" = "$before"

echo "my own line" >>.mycode/instructions.md
edited="$(digest .mycode/instructions.md)"
run deploy --offline
check "a deploy over an edited file succeeds" test "$status" -eq 0
check "the edited file is reported" has "manually edited"
check "the edited file keeps the user's text" test "$(digest .mycode/instructions.md)" = "$edited"

run config
check "config shows the merged configuration" has "mycode"
run config --json
check "config --json succeeds" test "$status" -eq 0
check "config --json prints JSON" python3 -c 'import json,sys; json.loads(sys.argv[1])' "$out"
run config global
check "config global prints config.toml" has 'targets = ["mycode"]'

run undeploy
check "undeploy succeeds" test "$status" -eq 0
check "undeploy removes what it deployed" test ! -e .mycode/commands/hello.md -a ! -e .mycode/mcp.json
check "undeploy keeps the edited file" test -f .mycode/instructions.md

echo "e2e: $passed passed, $failed failed"
((failed == 0))
