#!/bin/sh
# Draws the fold and unfold buttons with ImageMagick (compiled into the
# widget library under :/image/Resource/Image/): unfold.ico, a blue tile
# with a plus, and fold.ico, a grey tile with a minus. The fitting page uses
# them to add and remove point ranges; generated parameter blocks and
# virtual fields use them to show and hide their controls.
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
