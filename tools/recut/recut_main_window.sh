#!/usr/bin/env bash
# Re-cuts the main window's twelve state images from the skin its buttons wear: style 20 of the
# twentieth theme file (their theme_file_no 19 and theme_no 20).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset native >/dev/null
cmake --build --preset native --target recut
theme="$(ls resources/themes/*.qsk | sort | sed -n 20p)"
build/native/tools/recut/recut "$theme" 20 19 resources/images
