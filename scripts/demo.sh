#!/usr/bin/env bash
# Shows the program's help, a zsh completion script and a deploy, all in a
# temporary directory.
set -euo pipefail
bin=${1:?usage: demo.sh path/to/fennowick}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "\$ fennowick --help"
"$bin" --help
echo
echo "\$ fennowick gen-completions --shell zsh --to $work"
"$bin" gen-completions --shell zsh --to "$work"
echo "wrote: $(cd "$work" && ls)"
echo "first lines of $work/_fennowick:"
head -n 5 "$work/_fennowick"

# A deploy of one command to a provider whose template is a local file.
ws="$work/project"
mkdir -p "$ws/.fennowick/commands" "$work/config"
printf '# {{command.name}}\n{{{command.content}}}\n' > "$work/command.hbs"
cat > "$ws/.fennowick/config.toml" <<TOML
features = ["command"]
targets = ["demo"]
[providers.demo.commands]
template = "$work/command.hbs"
target = "{{dir.workspace}}/.demo/commands/{{command.name}}.md"
TOML
printf -- '---\nname: review\ndescription: Review the diff\n---\nCheck the diff.\n' \
  > "$ws/.fennowick/commands/review.md"
echo
echo "\$ fennowick deploy --offline $ws"
XDG_CONFIG_HOME="$work/config" "$bin" --ci deploy --offline "$ws"
echo "$ws/.demo/commands/review.md:"
cat "$ws/.demo/commands/review.md"
