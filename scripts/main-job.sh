#!/usr/bin/env bash
# The main job: builds everything, starts each program once under Wine, then builds the sample
# product's installation program from its project file and checks it:
#   build/examples/sample/Sample.qpj                 the project (made by make_sample_project)
#   build/examples/sample/installer/HelloSetup.exe   the installation program
#   build/examples/sample/installer/HelloParts.exe   the same, its data in 64 KB parts (.D01, ...)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build=${BUILD_DIR:-build}
ctest --test-dir "$build" --output-on-failure -R '^start_'

build=$(cd "$build" && pwd)
bin=$build/bin
sample=$build/examples/sample
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
run() { bash scripts/wine-tool.sh "$build/wine-tool" "$@" | tr -d '\r'; }

echo
echo "== Sample project"
run "$bin/make_sample_project.exe" "$(winpath "$sample/product")" "$(winpath "$sample/Sample.qpj")"
echo
echo "== Build log"
run "$bin/buildproject.exe" "$(winpath "$sample/Sample.qpj")"
echo
echo "== Package check"
run "$bin/checkpackage.exe" "$(winpath "$sample/installer/HelloSetup.exe")" "$(winpath "$sample/Sample.qpj")"
echo
echo "== Build log with a maximum part size of 64 KB"
run "$bin/buildproject.exe" "$(winpath "$sample/Sample.qpj")" "$(winpath "$sample/installer/HelloParts.exe")" /P 64
echo
echo "== Package check"
run "$bin/checkpackage.exe" "$(winpath "$sample/installer/HelloParts.exe")" "$(winpath "$sample/Sample.qpj")"

echo
for setup in HelloSetup HelloParts; do
  echo "Installation program: $sample/installer/$setup.exe"
  volumes=$(ls "$sample/installer/$setup".D[0-9][0-9] 2>/dev/null || true)
  echo "  volume files: ${volumes:-none}" | sed '2,$s/^/                /'
done
