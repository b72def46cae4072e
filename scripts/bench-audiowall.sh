#!/usr/bin/env bash
# Benchmark: connect an audiowall of 10,000 carts and read every cart record once; prints the
# time and the peak memory. With --crawl: a demo station (breaks a minute apart, adverts of 3 s)
# whose audiowall share answers every operation 2 s late for 140 s from 10 s before a break;
# prints the adverts of the breaks in that spell, how many aired (.REC lines) and how many were
# passed over. Not run by CI. Measured on 13/12/2026 (8 cores, loaded): 11 adverts, 11 aired,
# 0 passed over.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "${1:-}" != "--crawl" ]; then
  cmake --build build -j4 --target test_carts
  QT_QPA_PLATFORM=offscreen ./build/test_carts --gtest_also_run_disabled_tests \
    --gtest_filter='AudiowallBench.DISABLED_ConnectAndReadEveryCart' | grep -E '^audiowall:|OK|FAILED'
  exit 0
fi
cmake --build build -j4 --target VNTZEL vntzel_demo vntzel_faultyshare >/dev/null
station=$(mktemp -d /tmp/bench-audiowall.XXXXXX)
share=0
program=0
finish() {
  [ "$program" -gt 0 ] && kill "$program" 2>/dev/null || true
  [ "$share" -gt 0 ] && kill "$share" 2>/dev/null || true
  sleep 1
  fusermount3 -u -z "$station/audiowall" 2>/dev/null || true
}
trap finish EXIT
export VNTZEL_WINDIR=$station/windows VNTZEL_APPDIR=$station/app VNTZEL_SYSTEMDRIVE=$station/windows \
  VNTZEL_REGISTRY=$station/windows/registry.ini VNTZEL_HEADLESS=1 QT_QPA_PLATFORM=offscreen
VNTZEL_DEMO_CART_SECONDS=3 VNTZEL_DEMO_BREAK_SECONDS=60 VNTZEL_DEMO_FIRST_BREAK_SECONDS=40 \
  ./build/vntzel_demo "$station" >/dev/null
mv "$station/audiowall" "$station/.audiowall.back"
mkdir "$station/audiowall"
echo ok >"$station/control"
./build/vntzel_faultyshare "$station/.audiowall.back" "$station/audiowall" "$station/control" \
  >"$station/share.log" 2>&1 &
share=$!
sleep 1
VNTZEL_WAVE_OUT_DEVICES=null,null,null,null VNTZEL_WAVE_IN_DEVICES=null VNTZEL_PORT_OFFSET=23000 \
  ./build/VNTZEL >"$station/out.log" 2>&1 &
program=$!
sleep 30
echo "slow 2000" >"$station/control.new" && mv "$station/control.new" "$station/control"
from=$(date +%T)
sleep 140
echo ok >"$station/control.new" && mv "$station/control.new" "$station/control"
to=$(date +%T)
sleep 10
adverts=$(awk -F'|' -v from="$from" -v to="$to" '$2 ~ /NE/ && $1 >= from && $1 <= to' \
  "$station"/app/dest/*.LOG 2>/dev/null | wc -l)
aired=$(awk -F'|' -v from="$from" -v to="$to" '$1 >= from && $1 <= to' "$station"/app/dest/*.REC | wc -l)
passed=$(cat "$station"/app/dest/*.ERR 2>/dev/null | grep -c "Code:ADC1" || true)
echo "crawl_adverts $adverts"
echo "crawl_aired $aired"
echo "crawl_passed_over $passed"
