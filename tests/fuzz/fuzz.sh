#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) in their own build tree and runs
# each for a bounded time. Exit 77 (skip) when clang or libFuzzer is not installed.
set -u
src=${FERLAX_SOURCE_DIR:?}
out=${FUZZ_BUILD_DIR:?}
seconds=${FUZZ_SECONDS:-15}
command -v clang++ >/dev/null || { echo "SKIP: clang++ is not installed"; exit 77; }
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null || {
    echo "SKIP: libFuzzer is missing (libclang-rt-dev)"; exit 77; }
cmake -S "$src/tests/fuzz/project" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DFERLAX_SOURCE_DIR="$src" >"$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
ninja -C "$out" || exit 1
status=0
for target in fuzz_IniFile fuzz_CommandLine; do
    corpus="$out/corpus-$target"
    mkdir -p "$corpus"
    [ "$target" = fuzz_IniFile ] && printf '[Options]\nShowIcon=1\n; c\n[TfmMain]\nLeft = "0x10"\n' >"$corpus/seed"
    [ "$target" = fuzz_CommandLine ] && printf '"/a b/c.txt" -x "d' >"$corpus/seed"
    (cd "$out" && ASAN_OPTIONS=detect_leaks=0 "./$target" -max_total_time="$seconds" \
        -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 "$corpus") 2>&1 | tail -n 25 || status=1
    [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
done
exit $status
