#!/usr/bin/env bash
# Runs every fuzz target of a FENNOWICK_FUZZ build for a while, seeded from the conformance suites.
# Usage: scripts/fuzz.sh <build-dir> [seconds-per-target] [max-input-length]
# Each target keeps its corpus in <build-dir>/fuzz/corpus/<target> between runs; an input that
# crashes, leaks or hangs is saved under <build-dir>/fuzz/artifacts/ and fails the run.
set -euo pipefail

build=${1:?usage: scripts/fuzz.sh <build-dir> [seconds] [max-len]}
seconds=${2:-60}
max_len=${3:-262144}
fuzz_dir="$build/fuzz"

suites=$(sed -n 's/^FENNOWICK_CONFORMANCE_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
if [[ ! -d "$suites" ]]; then
  echo "fuzz: no conformance suites at '$suites'; starting from the saved corpus only"
fi

# Copies the files under suite folder $2 whose names match $3 into $1, one flat name per path.
copy_seeds() {
  local into=$1 from="$suites/$2" pattern=$3 file
  [[ -d "$from" ]] || return 0
  while IFS= read -r -d '' file; do
    cp "$file" "$into/$(echo "${file#"$suites"/}" | tr / _)"
  done < <(find "$from" -type f -name "$pattern" -print0)
}

# Writes the templates of the template-engine suites (JSON case lists) into $1, one per file.
template_seeds() {
  [[ -d "$suites" ]] || return 0
  python3 - "$1" "$suites" <<'EOF'
import json, pathlib, sys
into, suites = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
cases = []
if (suites / "handlebars/cases.json").is_file():
    cases += json.loads((suites / "handlebars/cases.json").read_text())
for spec in sorted((suites / "mustache").glob("*.json")):
    cases += json.loads(spec.read_text()).get("tests", [])
for number, case in enumerate(c for c in cases if isinstance(c.get("template"), str)):
    (into / f"case-{number}.hbs").write_text(case["template"])
EOF
}

# Writes YAML documents of the block style that front matter uses into $1: no suite has them, and
# JSON seeds never reach the reader of that style.
yaml_seeds() {
  local into=$1 number=0 doc
  local docs=(
    $'name: review\ndescription: Reviews the change\n'
    $'metadata:\n  author: Ann\n  version: "1.0"\ncategory: code\n'
    $'tags:\n  - a\n  - b c\n  - "d: e"\n'
    $'tags: [a, b, "c, d"]\nflow: {k: v, n: 1}\n'
    $'desc: "tab\\there \\u00e9 \\"q\\""\nother: \'it\'\'s\'\n'
    $'body: |\n  line one\n    indented\n\n  last\nnext: x\n'
    $'body: >-\n  folded\n  text\nkeep: |+\n  kept\n\n'
    $'a: &anchor\n  x: 1\nb: *anchor\nc: [*anchor]\n'
    $'empty:\nnothing: ~\nnull_value: null\n# a comment\nkey: value # trailing\n'
    $'int: 12\nfloat: 1.5\nhex: 0x1F\nbool: true\nno: no\ndate: 2024-01-02\n'
    $'---\nname: x\ndescription: y\n---\n# Body\n'
    $'\xc3\xa9: \xc3\xbc\n\'a:b\': c\n"k\\nl": v\n? complex\n: value\n'
  )
  for doc in "${docs[@]}"; do
    printf '%s' "$doc" >"$into/yaml-$number.yaml"
    number=$((number + 1))
  done
}

# Fills $2 with the seeds that suit the library $1.
make_seeds() {
  local lib=$1 into=$2
  case "$lib" in
    json5 | jsonc)
      copy_seeds "$into" json/test_parsing '*.json'
      copy_seeds "$into" json5 '*'
      ;;
    yamlio)
      copy_seeds "$into" json/test_parsing '*.json'
      copy_seeds "$into" json5 '*'
      yaml_seeds "$into"
      ;;
    tomledit | dotenv)
      copy_seeds "$into" toml/tests '*.toml'
      ;;
    handlebars)
      template_seeds "$into"
      ;;
  esac
}

shopt -s nullglob
targets=("$fuzz_dir"/*_fuzz*)
if ((${#targets[@]} == 0)); then
  echo "fuzz: no fuzz targets in $fuzz_dir (configure with -DFENNOWICK_FUZZ=ON)" >&2
  exit 1
fi

mkdir -p "$fuzz_dir/artifacts"
for binary in "${targets[@]}"; do
  [[ -f "$binary" && -x "$binary" ]] || continue
  target=$(basename "$binary")
  seeds="$fuzz_dir/seeds/$target"
  corpus="$fuzz_dir/corpus/$target"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus"
  make_seeds "${target%%_fuzz*}" "$seeds"
  log="$fuzz_dir/$target.log"
  echo "fuzz: $target for ${seconds}s ($(ls "$seeds" | wc -l) seeds, inputs up to $max_len bytes)"
  if ! "$binary" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
      -artifact_prefix="$fuzz_dir/artifacts/$target-" -print_final_stats=1 \
      "$corpus" "$seeds" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "fuzz: $target failed; input saved under $fuzz_dir/artifacts, log in $log" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$log" || true
done
echo "fuzz: every target ran ${seconds}s without a fault"
