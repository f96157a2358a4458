#!/usr/bin/env bash
# Builds Kelvane.exe (x86_64) and runs it under 64-bit Wine. Without a display it starts Xvfb,
# saves a screenshot to build/kelvane.png and closes the program again.
#   bash scripts/run.sh designer   runs KelvaneDesigner.exe on a copy of resources/ (build/designer-form)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)"

exe="$PWD/build/win64/app/Kelvane.exe"
args=()
title='Kelvane'
shot=build/kelvane.png
if [ "${1:-}" = designer ]; then
  exe="$PWD/build/win64/designer/KelvaneDesigner.exe"
  [ -d build/designer-form ] || cp -r resources build/designer-form
  args=("Z:$(echo "$PWD/build/designer-form/frmindex.frm" | tr / '\\')")
  title='frmindex.frm - Kelvane Designer'
  shot=build/designer.png
fi
export WINEPREFIX="${WINEPREFIX:-$PWD/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=/usr/lib/wine/wine64

if [ ! -d "$WINEPREFIX" ]; then
  echo "Preparing the Wine prefix (first run only)..."
  "$wine" wineboot -u >/dev/null 2>&1 || true
fi

if [ -n "${DISPLAY:-}" ]; then
  exec "$wine" "$exe" "${args[@]}"
fi

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY="$display"
sleep 1
# No window manager on the virtual display: Wine draws the window frames itself.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
"$wine" "$exe" "${args[@]}" &
app=$!
for _ in $(seq 1 120); do
  xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1 && break
  sleep 0.5
done
sleep 2
import -window root "$shot"
echo "$title was running on the virtual display; screenshot: $shot"
kill "$app" 2>/dev/null || true
wineserver -k 2>/dev/null || true
