#!/usr/bin/env bash
# Renders the pictures' SVG sources into the PNG and ICO files that the program, its package
# and the Windows resource script use (pictures/rendered/, checked in). Run it after changing
# an SVG. Needs librsvg2-bin, imagemagick and icoutils.
set -euo pipefail
cd "$(dirname "$0")/pictures"
mkdir -p rendered
for size in 16 24 32 48 64 72 96 128; do
    rsvg-convert -w "$size" -h "$size" icon.svg -o "rendered/icon-$size.png"
done
# The 256-colour 32-pixel image of the Windows icon.
convert rendered/icon-32.png -colors 256 PNG8:rendered/icon-32-8bit.png
icotool -c -o rendered/cid-setup.ico \
    -b 32 rendered/icon-16.png rendered/icon-24.png \
    -b 8 rendered/icon-32-8bit.png -b 32 rendered/icon-32.png \
    rendered/icon-48.png rendered/icon-64.png rendered/icon-72.png rendered/icon-96.png \
    rendered/icon-128.png
for picture in reset-required reset-done success; do
    rsvg-convert -w 48 -h 48 "$picture.svg" -o "rendered/$picture.png"
done
