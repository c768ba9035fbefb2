#!/bin/sh
# Draws the pictures of the about window (compiled into the program under
# :/image/Resource/Image/) with ImageMagick.
set -e
out=${1:-.}
# Header: a dark blue band fading into teal with faint grid lines.
convert -size 130x520 gradient:"#0b2a4a"-"#1b7f86" -rotate 90 \
  -stroke "#ffffff22" -strokewidth 1 \
  -draw "line 0,32 520,32" -draw "line 0,64 520,64" -draw "line 0,96 520,96" \
  -draw "line 130,0 130,130" -draw "line 260,0 260,130" -draw "line 390,0 390,130" \
  "$out/help_head.png"
# Logo: a rounded tile with a fitted curve through measured points.
convert -size 48x48 xc:none -fill "#f2f6fa" -draw "roundrectangle 1,1 46,46 9,9" \
  -fill none -stroke "#1f5fa8" -strokewidth 3 -draw "bezier 8,40 20,38 30,26 40,8" \
  -stroke none -fill "#c77700" -draw "circle 14,38 17,38" -draw "circle 26,31 29,31" -draw "circle 35,19 38,19" \
  "$out/help_logo.png"
# Corner: a small chart of bars with a curve over them.
convert -size 96x72 xc:none -fill "#ffffff55" \
  -draw "rectangle 8,48 20,70" -draw "rectangle 28,36 40,70" -draw "rectangle 48,26 60,70" -draw "rectangle 68,12 80,70" \
  -fill none -stroke white -strokewidth 3 -draw "bezier 4,60 30,52 56,34 92,6" \
  "$out/help_girl_boy.png"
# Copy button: two overlapping sheets.
convert -size 34x40 xc:none -fill "#e8eef4" -stroke "#33475b" -strokewidth 2 \
  -draw "roundrectangle 2,2 22,28 3,3" -draw "roundrectangle 11,11 31,37 3,3" \
  "$out/help_copy.png"
# Web button: a rounded label with a globe mark.
convert -size 160x48 xc:none -fill "#1f5fa8" -draw "roundrectangle 1,1 158,46 14,14" \
  -fill none -stroke white -strokewidth 3 -draw "circle 26,24 26,10" -draw "ellipse 26,24 6,14 0,360" -draw "line 12,24 40,24" \
  -stroke none -fill white -font DejaVu-Sans-Bold -pointsize 20 -annotate +52+31 "Website" \
  "$out/help_web.png"
