#!/usr/bin/env bash
# Checks that every C++ file under src/, tests/, bench/ and fuzz/ is formatted as the project's
# .clang-format has it, with clang-format 14 (Debian 12's). Prints the files that differ and
# exits 1 when there is one; "tools/check_format.sh --fix" formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q "version 14\."; then
        formatter=$candidate
        break
    fi
done
if [ -z "$formatter" ]; then
    echo "check_format: clang-format 14 is needed (Debian and Ubuntu: apt-get install clang-format-14)" >&2
    exit 2
fi
mapfile -d '' files < <(git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
if [ "${1:-}" = "--fix" ]; then
    "$formatter" -i "${files[@]}"
    exit 0
fi
unformatted=()
for file in "${files[@]}"; do
    if ! "$formatter" --dry-run --Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done
if [ "${#unformatted[@]}" -gt 0 ]; then
    printf 'check_format: not formatted as .clang-format has it: %s\n' "${unformatted[@]}" >&2
    echo "check_format: run tools/check_format.sh --fix" >&2
    exit 1
fi
echo "check_format: ${#files[@]} files formatted as .clang-format has it"
