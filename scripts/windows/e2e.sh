#!/usr/bin/env bash
# Drives the program through a workspace's life: init, deploy, a second deploy that changes
# nothing, a file the user edited, the configuration views and undeploy. Exits non-zero on the
# first step that does not do what it should.
#   scripts/windows/e2e.sh <program> [launcher...]     e.g.  e2e.sh build-windows/src/fennowick.exe wine
set -euo pipefail
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
shift
launcher=("$@")
keys="$(cd "$(dirname "$0")" && pwd)/keys.py"  # drives the prompts at a terminal, below
# A name beyond ASCII: paths cross to the system as UTF-8 text and must come back whole.
work="$(mktemp -d -t "fennowick-café.XXXXXX")"
trap 'rm -rf "$work" "$work.err"' EXIT
cd "$work"
passed=0
failed=0

# Runs the program with no terminal, keeping its standard output in $out, its standard error in
# $err and its status in $status. The two are kept apart: wine's own warnings on standard error
# must not reach the checks of what the program printed.
run() {
  status=0
  out="$("${launcher[@]}" "$program" "$@" </dev/null 2>"$work.err")" || status=$?
  err="$(<"$work.err")"
}
err=""

check() {  # <what> <command...>
  local what="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "e2e: FAILED: $what" >&2
    echo "$out" | sed 's/^/    /' >&2
    [[ -z "$err" ]] || echo "$err" | sed 's/^/    stderr: /' >&2
  fi
}

has() { grep -qF -- "$1" <<<"$out"; }
has_err() { grep -qF -- "$1" <<<"$err"; }
digest() { sha256sum "$@" | cut -d' ' -f1; }
deployed=(.mycode/instructions.md .mycode/commands/hello.md .mycode/mcp.json)

# Its manifest lets it take paths past 260 characters where the system allows them.
check "the program declares long paths" grep -qaF "<ws2:longPathAware>true</ws2:longPathAware>" "$program"

run init --template advanced --features command,instruction,mcp --targets mycode
check "init succeeds" test "$status" -eq 0
check "init writes the configuration" test -f .fennowick/config.toml -a -f .fennowick/local.config.toml

# A folder outside the workspace, linked from inside .fennowick: starting afresh removes the
# link and never what it points to.
outside="$work.outside"
mkdir -p "$outside"
echo "not yours" >"$outside/keep.txt"
trap 'rm -rf "$work" "$work.err" "$outside"' EXIT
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
check "the edited file is reported" has_err "manually edited"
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

# Names beyond ASCII that the program joins to paths, and the deployed paths it stores and
# reads back, name the same files on the disk.
run commands new "thé" -d "Tea" --no-deploy
check "a command's file has its name" test -f ".fennowick/commands/thé.md"
run skills new "café" -d "Coffee" --no-deploy
check "a skill's folder has its name" test -f ".fennowick/skills/café/SKILL.md"
run deploy --offline
check "a deploy with names beyond ASCII succeeds" test "$status" -eq 0
check "the command is deployed under its name" test -f ".mycode/commands/thé.md"
echo "GREETING=hi" >"vàrs.env"
run deploy --offline --env "vàrs.env"
check "an --env file named beyond ASCII is read" test "$status" -eq 0
run deploy --offline --gitignore
check "deployed paths under a folder named beyond ASCII go to .gitignore" grep -qx ".mycode/" .gitignore
run undeploy --force
check "undeploy succeeds on names beyond ASCII" test "$status" -eq 0
check "undeploy removes the command deployed under its name" test ! -e ".mycode/commands/thé.md"
run skills rm "café" --force
check "a skill is removed by its name" test ! -e ".fennowick/skills/café"

# At a terminal: the prompts read keys (arrows, Home, End, Delete, Esc, Ctrl-C, text beyond
# ASCII) and draw in UTF-8, and a cancelled prompt ends the command as the user asked.
at_terminal() {  # <steps as JSON> <arguments...>
  local steps="$1"
  shift
  status=0
  err=""  # a terminal carries both streams: all of it is in $out
  out="$(python3 "$keys" "$steps" "${launcher[@]}" "$program" "$@")" || status=$?
}
at_terminal '[["Description", "Xh\u00e9llo w\u00f6rld\u001b[H\u001b[3~\u001b[F!\r"],
              ["Category", "\r"], ["Tags", "\r"]]' commands new greet --no-deploy
check "a typed answer succeeds" test "$status" -eq 0
check "the answer is drawn in UTF-8" has "◇"
check "Home, Delete and End edit the answer" grep -q "description: héllo wörld!" .fennowick/commands/greet.md
rm -rf .fennowick/commands/greet.md
at_terminal '[["Description", "\u001b"]]' commands new greet --no-deploy
check "Esc cancels a prompt" has "failed to read Description"
check "a cancelled prompt fails the command" test "$status" -eq 1
check "a cancelled prompt writes nothing" test ! -e .fennowick/commands/greet.md
fresh="$(mktemp -d "$work/fresh.XXXXXX")"
(
  cd "$fresh"
  at_terminal '[["Which features", "\u001b[B \r"], ["Which starting template", "\u0003"]]' init
  check "arrows and Space choose in a list" has "Custom Commands, MCP Configuration, Skills, .agentignore"
  check "Ctrl-C cancels a prompt" has "Fatal error"
  check "a cancelled init fails" test "$status" -eq 1
  check "a cancelled init writes nothing" test ! -e .fennowick
  echo "$passed $failed" >"$fresh.counts"
)
read -r passed failed <"$fresh.counts"

echo "e2e: $passed passed, $failed failed"
((failed == 0))
