#!/bin/sh
# Draws the five tile pictures of the sensor layout editor (141 x 88, in
# the program's Resource folder) with ImageMagick: a 1-D slider of
# chevrons, a 2-D pad of crossing electrodes, a ring cut into slices, a
# round button and two overlapping in-ear plates, each on a light tile.
set -e
out=${1:-../program/Resource}
orange="#f18625"
green="#0c8609"
tile() {  # output file, drawing options...
  file=$1; shift
  convert -size 141x88 xc:none -fill "#f4f6f8" -stroke "#b8c2cc" -strokewidth 2 \
    -draw "roundrectangle 1,1 139,86 10,10" -stroke none "$@" \
    -depth 8 -define png:exclude-chunks=date,time "$file"
}
tile "$out/Linear slider.png" -fill "#c3c3c3" -draw "rectangle 14,24 126,64" -fill "$orange" \
  -draw "polygon 17,28 38,28 58,44 38,60 17,60 38,44" \
  -draw "polygon 53,28 74,28 94,44 74,60 53,60 74,44" \
  -draw "polygon 89,28 110,28 130,44 110,60 89,60 110,44"
tile "$out/Twodim slider.png" -fill white -draw "rectangle 30,10 110,78" \
  -fill "$orange" -draw "rectangle 30,29 110,33" -draw "rectangle 30,55 110,59" \
  -draw "polygon 40,31 50,23 60,31 50,39" -draw "polygon 80,31 90,23 100,31 90,39" \
  -draw "polygon 40,57 50,49 60,57 50,65" -draw "polygon 80,57 90,49 100,57 90,65" \
  -fill "$green" -draw "rectangle 48,10 52,78" -draw "rectangle 88,10 92,78" \
  -draw "polygon 60,44 70,36 80,44 70,52" -draw "polygon 20,44 30,36 40,44 30,52" \
  -draw "polygon 100,44 110,36 120,44 110,52"
tile "$out/Ring slider.png" -fill none -stroke "$orange" -strokewidth 16 -draw "circle 70,44 70,14" \
  -stroke "#f4f6f8" -strokewidth 3 -draw "line 70,6 70,23" -draw "line 103,63 88,55" -draw "line 37,63 52,55"
tile "$out/button.png" -fill "$orange" -draw "circle 70,44 70,12" \
  -fill "#ffffff60" -draw "circle 70,44 70,30"
tile "$out/In ear detect.png" -fill "#f6c3a0" -draw "roundrectangle 28,30 108,66 6,6" \
  -fill "#ef904e" -draw "roundrectangle 36,22 116,58 6,6"
