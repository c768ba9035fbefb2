#!/bin/sh
# Draws the icons of the register pages with ImageMagick into Resource/:
# fold.ico (an open box's chevron pointing up: hide the rows), unfold.ico
# (the chevron pointing down: show them), set.ico (a gear: the page of
# registers without a named group), download.ico (an arrow from the chip
# into a tray: read) and upload.ico (an arrow from the tray to the chip:
# write).
set -e
out=${1:-../program/Resource}
sizes="-define icon:auto-resize=64,48,32,16"
chevron() {  # polygon, file
  convert -size 64x64 xc:none \
    -fill "#e8eef6" -stroke "#5a6b80" -strokewidth 3 -draw "roundrectangle 6,6 58,58 8,8" \
    -fill "#1f5fa8" -stroke none -draw "polygon $1" \
    $sizes "$2"
}
chevron "16,38 32,22 48,38 42,44 32,34 22,44" "$out/fold.ico"
chevron "16,26 32,42 48,26 42,20 32,30 22,20" "$out/unfold.ico"

teeth=""
for a in 0 45 90 135 180 225 270 315; do
  teeth="$teeth push graphic-context rotate $a rectangle -5,-28 5,-16 pop graphic-context"
done
convert -size 64x64 xc:none -fill "#5a6b80" -stroke none \
  -draw "translate 32,32 $teeth circle 0,0 0,19" \
  -fill white -draw "translate 32,32 circle 0,0 0,8" \
  $sizes "$out/set.ico"

arrow() {  # arrow polygon, colour, file
  convert -size 64x64 xc:none \
    -fill "#3c4a5c" -stroke none -draw "roundrectangle 18,4 46,20 3,3" \
    -fill "#9db3cf" -draw "rectangle 22,20 26,24" -draw "rectangle 30,20 34,24" -draw "rectangle 38,20 42,24" \
    -fill "#5a6b80" -draw "rectangle 6,44 10,60" -draw "rectangle 6,56 58,60" -draw "rectangle 54,44 58,60" \
    -fill "$2" -stroke none -draw "polygon $1" \
    $sizes "$3"
}
arrow "28,26 36,26 36,40 44,40 32,54 20,40 28,40" "#2e7d32" "$out/download.ico"
arrow "28,54 36,54 36,40 44,40 32,26 20,40 28,40" "#c25e00" "$out/upload.ico"
