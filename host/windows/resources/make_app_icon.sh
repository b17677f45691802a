#!/usr/bin/env bash
# Makes app_icon.ico from the logo: 16, 32 and 48 pixels at 4, 8 and 32 bits per pixel, and a
# 256-pixel PNG image. Needs ImageMagick's convert and icoutils' icotool. Run it again when the
# logo changes and commit the result.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
logo=$here/../../../assets/images/savo_vodariz_logo.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

images=()
for size in 16 32 48; do
  convert "$logo" -resize "${size}x${size}" -depth 8 -colors 16 "PNG8:$work/${size}_4.png"
  convert "$logo" -resize "${size}x${size}" -depth 8 -colors 256 "PNG8:$work/${size}_8.png"
  convert "$logo" -resize "${size}x${size}" -depth 8 "PNG32:$work/${size}_32.png"
  images+=(-b 4 "$work/${size}_4.png" -b 8 "$work/${size}_8.png" -b 32 "$work/${size}_32.png")
done
convert "$logo" -resize 256x256 -depth 8 "PNG32:$work/256.png"
icotool -c -o "$here/app_icon.ico" "${images[@]}" -r "$work/256.png"
icotool -l "$here/app_icon.ico"
