#!/bin/sh
# Draws the window icons of the program folder (Resource/launch.ico and
# Resource/debug.ico) with ImageMagick: a fitted curve through measured
# points on a rounded tile, blue for normal use and amber for debug mode.
set -e
out=${1:-../program/Resource}
draw() {  # colour, file
  convert -size 256x256 xc:none \
    -fill "$1" -draw "roundrectangle 8,8 248,248 40,40" \
    -stroke "#ffffff80" -strokewidth 4 -draw "line 48,208 224,208" -draw "line 48,208 48,40" \
    -fill none -stroke white -strokewidth 14 -draw "line 48,204 56,203" -draw "line 56,203 65,201" -draw "line 65,201 74,199" -draw "line 74,199 83,195" -draw "line 83,195 92,191" -draw "line 92,191 100,186" -draw "line 100,186 109,181" -draw "line 109,181 118,174" -draw "line 118,174 127,167" -draw "line 127,167 136,160" -draw "line 136,160 144,152" -draw "line 144,152 153,143" -draw "line 153,143 162,134" -draw "line 162,134 171,124" -draw "line 171,124 180,113" -draw "line 180,113 188,102" -draw "line 188,102 197,90" -draw "line 197,90 206,78" -draw "line 206,78 215,65" -draw "line 215,65 224,52" \
    -stroke none -fill white \
    -draw "circle 76,196 88,196" -draw "circle 124,170 136,170" \
    -draw "circle 170,122 182,122" -draw "circle 206,80 218,80" \
    -define icon:auto-resize=256,48,32,16 "$2"
}
draw "#1f5fa8" "$out/launch.ico"
draw "#c77700" "$out/debug.ico"
