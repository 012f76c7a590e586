#!/usr/bin/env bash
# The main job on a sample workspace in a temporary directory: scaffold it
# with the sample provider `mycode`, deploy it offline, show what was
# written, and deploy again to show that nothing changes.
set -euo pipefail
bin=${1:?usage: demo.sh path/to/fennowick}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Every run reads from /dev/null, so the program prints plain lines and asks nothing.
run() {
  echo "\$ fennowick $*"
  "$bin" "$@" </dev/null
}

run init --template advanced --features command,instruction,mcp,skill,agent-ignore --targets mycode
echo "created in $work/.fennowick:"
(cd .fennowick && find . -type f | sed 's|^\./|  |' | sort)
echo
run config
run deploy --offline
echo
echo "deployed files:"
find . -path ./.fennowick -prune -o -type f -print -o -type l -print | sed 's|^\./|  |' | sort
echo
echo "\$ cat .mycode/instructions.md"
cat .mycode/instructions.md
echo
run deploy --offline
