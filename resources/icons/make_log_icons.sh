#!/bin/sh
# Draws the two icons of the log view's context menu with ImageMagick:
# Resource/save.ico (a disk) and Resource/clear.ico (a sheet being wiped).
set -e
out=${1:-../program/Resource}
convert -size 64x64 xc:none \
  -fill "#1f5fa8" -draw "roundrectangle 6,6 58,58 6,6" \
  -fill "#dfe8f3" -draw "rectangle 16,8 48,26" \
  -fill "#1f5fa8" -draw "rectangle 38,11 44,23" \
  -fill white -draw "roundrectangle 14,34 50,56 3,3" \
  -stroke "#9db3cf" -strokewidth 2 -draw "line 19,41 45,41" -draw "line 19,48 45,48" \
  -define icon:auto-resize=64,48,32,16 "$out/save.ico"
convert -size 64x64 xc:none \
  -fill white -stroke "#5a6b80" -strokewidth 3 -draw "roundrectangle 10,6 46,58 4,4" \
  -stroke "#9db3cf" -strokewidth 2 -draw "line 17,18 39,18" -draw "line 17,26 39,26" -draw "line 17,34 31,34" \
  -stroke "#c62828" -strokewidth 6 -draw "line 34,38 56,60" -draw "line 56,38 34,60" \
  -define icon:auto-resize=64,48,32,16 "$out/clear.ico"
