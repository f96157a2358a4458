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
shot="$PWD/build/kelvane.png"
if [ "${1:-}" = designer ]; then
  exe="$PWD/build/win64/designer/KelvaneDesigner.exe"
  [ -d build/designer-form ] || cp -r resources build/designer-form
  args=("Z:$(echo "$PWD/build/designer-form/frmindex.frm" | tr / '\\')")
  title='frmindex.frm - Kelvane Designer'
  shot="$PWD/build/designer.png"
fi
export WINEPREFIX="${WINEPREFIX:-$PWD/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=/usr/lib/wine/wine64

if [ ! -d "$WINEPREFIX" ]; then
  echo "Preparing the Wine prefix (first run only)..."
  "$wine" wineboot -u >/dev/null 2>&1 || true
  # wineboot returns while the prefix is still being filled: a program started then may fail.
  "${wine%/*}/wineserver" -w
fi

# Debian's Wine 8 looks for its own fonts in /usr/share/wine/../fonts, while fonts-wine installs them in
# /usr/share/wine/fonts: without them the window frame's buttons (Marlett) show as "0 1 r". Wine also
# loads every font in the prefix's Fonts folder.
wine_fonts=/usr/share/wine/fonts
if [ -f "$wine_fonts/marlett.ttf" ] && [ -d "$WINEPREFIX/drive_c/windows/Fonts" ]; then
  ln -sf "$wine_fonts"/* "$WINEPREFIX/drive_c/windows/Fonts/"
else
  echo "run.sh: warning: Wine's fonts ($wine_fonts, Debian package fonts-wine) are missing;" \
    "window frames will lack their symbols" >&2
fi

if [ -n "${DISPLAY:-}" ]; then
  exec "$wine" "$exe" "${args[@]}"
fi

mkdir -p build
xvfb_log="$PWD/build/xvfb.log"
display_file="$(mktemp)"
app=''
xvfb=''
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  "${wine%/*}/wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -f "$display_file"
}
trap cleanup EXIT
# Xvfb takes the first free display itself and writes its number when it accepts connections.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>"$xvfb_log" &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$display_file" ]; then
  echo "run.sh: Xvfb did not start; its messages ($xvfb_log):" >&2
  cat "$xvfb_log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$display_file")"
# No window manager on the virtual display: Wine draws the window frames itself.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
"$wine" "$exe" "${args[@]}" &
app=$!
timeout=120
shown=''
for _ in $(seq 1 $((timeout * 2))); do
  if xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; then
    shown=1
    break
  fi
  kill -0 "$app" 2>/dev/null || break
  sleep 0.5
done
if [ -z "$shown" ]; then
  if kill -0 "$app" 2>/dev/null; then
    echo "run.sh: the window \"$title\" did not appear within ${timeout}s" >&2
  else
    wait "$app" && code=0 || code=$?
    app=''
    echo "run.sh: $(basename "$exe") ended (exit code $code) before its window \"$title\" appeared" >&2
  fi
  import -window root "$shot" 2>/dev/null && echo "run.sh: the screen at that moment: $shot" >&2
  exit 1
fi
sleep 2
import -window root "$shot"
echo "$title was running on the virtual display $DISPLAY; screenshot: $shot"
