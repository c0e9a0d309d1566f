#!/usr/bin/env bash
# A bounded fuzz run, by hand, of the request reader and the JSON body decoder with
# libFuzzer (clang from Debian's packages), AddressSanitizer and UBSan. Seeds are
# the project's hostile cases (seeds/); crashes, leaks and slow inputs land in
# bench/fuzz/findings/.
#
#   bench/fuzz/run.sh              # 3 minutes per target
#   FUZZ_SECONDS=600 bench/fuzz/run.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"

SECONDS_PER_TARGET="${FUZZ_SECONDS:-180}"
HERE="$TAVENOR_ROOT/bench/fuzz"
OUT="${FUZZ_BUILD_DIR:-$TAVENOR_ROOT/build-fuzz}"
mkdir -p "$OUT" "$HERE/findings"
command -v clang++ >/dev/null || die "clang++ is missing (apt-get install clang)"

FLAGS=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$TAVENOR_ROOT")
R="$TAVENOR_ROOT/platform"
log "building the targets into $OUT"
clang++ "${FLAGS[@]}" "$HERE/fuzz_http_request.cpp" "$R/remote/http_request.cpp" -o "$OUT/fuzz_http_request"
clang++ "${FLAGS[@]}" "$HERE/fuzz_json_body.cpp" "$R/remote/param_decoder.cpp" "$R/remote/json_reader.cpp" \
  "$R/remote/json_writer.cpp" "$R/remote/method_table.cpp" "$R/remote/request_budget.cpp" \
  "$R/rtl/number_text.cpp" "$R/rtl/datetime.cpp" "$R/rtl/utf8.cpp" "$R/rtl/base64.cpp" -o "$OUT/fuzz_json_body"

run() {  # target, seed folder, max_len
  local target="$1" seeds="$2" max_len="$3"
  local corpus="$OUT/corpus-$target"
  mkdir -p "$corpus"
  log "fuzzing $target for $SECONDS_PER_TARGET s"
  (cd "$HERE/findings" &&
   "$OUT/$target" "$corpus" "$HERE/seeds/$seeds" -max_total_time="$SECONDS_PER_TARGET" -max_len="$max_len" \
     -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$target-" 2>&1 | tail -n 25) || true
}
run fuzz_http_request http 8192
run fuzz_json_body json 65536
ls -l "$HERE/findings"
