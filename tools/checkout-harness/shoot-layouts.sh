#!/usr/bin/env bash
# Pictures of the five checkout layouts with a filled cart at 1366x768 and 1920x1080, taken by the
# harness under a virtual display. Usage: shoot-layouts.sh <harness> <output folder>
set -euo pipefail
harness=$1
out=$2
mkdir -p "$out"
names=(classic numpad catalogue simple-touch touch)
for size in 1366x768 1920x1080; do
  for layout in 0 1 2 3 4; do
    xvfb-run -a -s "-screen 0 ${size}x24" "$harness" --layout "$layout" --size "$size" --fill \
      --screenshot "$out/checkout-${names[$layout]}-$size.png"
  done
done
