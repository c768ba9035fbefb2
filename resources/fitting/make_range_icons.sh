#!/bin/sh
# Draws the two buttons of the fitting page's point ranges with ImageMagick
# (compiled into the program under :/image/Resource/Image/): unfold.ico, a
# blue tile with a plus (add a range), and fold.ico, a grey tile with a
# minus (remove the last range).
set -e
out=${1:-.}
tile() {  # fill, outline, sign drawing, file
  convert -size 64x64 xc:none \
    -fill "$1" -stroke "$2" -strokewidth 3 -draw "roundrectangle 5,5 58,58 10,10" \
    -stroke white -strokewidth 8 -draw "$3" \
    -define icon:auto-resize=64,48,32,16 "$4"
}
tile "#1f5fa8" "#174a84" "line 18,32 46,32 line 32,18 32,46" "$out/unfold.ico"
tile "#7a8796" "#5d6875" "line 18,32 46,32" "$out/fold.ico"
