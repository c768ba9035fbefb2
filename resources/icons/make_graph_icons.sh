#!/bin/sh
# Draws the pictures of the graph pages with ImageMagick (compiled into the
# pages library under :/image/Resource/Image/): show.ico, an open eye on a
# blue tile (the chart is shown); hide.ico, a struck-through eye on a grey
# tile (the chart is hidden); reset.ico, a circular arrow (clear the
# history); start.png, a green triangle, and stop.png, a red square (start
# and stop reading the registers).
set -e
out=${1:-../graph}
sizes="-define icon:auto-resize=64,48,32,16"
eye() {  # tile fill, tile outline, colour of a stroke across the eye (none: no stroke), file
  strike=""
  [ "$3" = none ] || strike="line 14,50 50,14"
  convert -size 64x64 xc:none \
    -fill "$1" -stroke "$2" -strokewidth 3 -draw "roundrectangle 5,5 58,58 10,10" \
    -fill white -stroke none -draw "ellipse 32,32 22,13 0,360" \
    -fill "$2" -draw "circle 32,32 32,41" \
    -fill white -draw "circle 35,29 35,32" \
    -fill none -stroke "$3" -strokewidth 6 -draw "$strike" \
    $sizes "$4"
}
eye "#1f5fa8" "#174a84" none "$out/show.ico"
eye "#7a8796" "#5d6875" "#c62828" "$out/hide.ico"

convert -size 64x64 xc:none \
  -fill none -stroke "#2e7d32" -strokewidth 8 -draw "arc 12,12 52,52 40,320" \
  -fill "#2e7d32" -stroke none -draw "polygon 36,6 58,14 42,30" \
  $sizes "$out/reset.ico"

convert -size 64x64 xc:none \
  -fill "#2e9d3a" -stroke "#1b6e25" -strokewidth 3 -draw "polygon 16,8 56,32 16,56" \
  -define png:exclude-chunks=date,time "$out/start.png"
convert -size 64x64 xc:none \
  -fill "#d32f2f" -stroke "#9a1f1f" -strokewidth 3 -draw "roundrectangle 12,12 52,52 6,6" \
  -define png:exclude-chunks=date,time "$out/stop.png"
