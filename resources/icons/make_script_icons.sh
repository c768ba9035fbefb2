#!/bin/sh
# Draws the tool pictures of the script editor with ImageMagick into
# Resource/: new.ico (a blank sheet with a plus), load.ico (an open folder
# with an arrow coming out of it), start.png (a green run triangle) and
# stop.png (a red square). The editor's save tool uses save.ico of the log
# view (make_log_icons.sh).
set -e
out=${1:-../program/Resource}
sizes="-define icon:auto-resize=64,48,32,16"
convert -size 64x64 xc:none \
  -fill white -stroke "#5a6b80" -strokewidth 3 -draw "polygon 12,6 40,6 52,18 52,58 12,58" \
  -fill "#dfe8f3" -draw "polygon 40,6 40,18 52,18" \
  -stroke none -fill "#2e7d32" -draw "rectangle 28,28 36,52" -draw "rectangle 20,36 44,44" \
  $sizes "$out/new.ico"
convert -size 64x64 xc:none \
  -fill "#c79a2c" -stroke "#8a6a1c" -strokewidth 2 -draw "polygon 4,18 24,18 30,24 58,24 58,56 4,56" \
  -fill "#f0c75e" -draw "polygon 4,56 14,32 62,32 54,56" \
  -stroke none -fill "#1f5fa8" -draw "polygon 28,30 28,16 20,16 34,2 48,16 40,16 40,30" \
  $sizes "$out/load.ico"
convert -size 64x64 xc:none \
  -fill "#2e7d32" -stroke "#1b5e20" -strokewidth 3 -draw "polygon 16,8 56,32 16,56" \
  "$out/start.png"
convert -size 64x64 xc:none \
  -fill "#c62828" -stroke "#8e1c1c" -strokewidth 3 -draw "roundrectangle 10,10 54,54 6,6" \
  "$out/stop.png"
