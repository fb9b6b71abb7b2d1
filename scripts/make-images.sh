#!/usr/bin/env bash
# Draws the panel's eight pictures into resources/images with ImageMagick (Debian's
# imagemagick, installed by scripts/setup.sh). The output depends only on this script
# and ImageMagick's version: no time stamps are stored and the noise is a fixed
# sequence. Run it after changing a picture and commit the files it writes.
set -euo pipefail
cd "$(dirname "$0")/.."

out="resources/images"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 8-bit RGBA PNGs without the date chunks ImageMagick would add, so reruns give the
# same bytes.
png() { echo "-depth 8 -define png:color-type=6 -define png:exclude-chunks=date,time +set date:create +set date:modify -strip"; }

# --- LEDs: 64 x 64, a round lamp in a dark bezel, a soft highlight at the top left.
led()
{
    local name="$1" centre="$2" edge="$3" bezel="$4" glow="$5" shine="$6"
    convert -size 64x64 radial-gradient:"$centre"-"$edge" \
        \( -size 64x64 xc:black -fill white -draw "circle 32,32 32,10" \) \
        -alpha off -compose CopyOpacity -composite "$work/lamp.png"
    convert -size 64x64 xc:none \
        -fill "$glow" -draw "circle 32,32 32,1" -channel A -blur 0x2 +channel \
        -fill "$bezel" -draw "circle 32,32 32,6" \
        -fill "#00000060" -draw "circle 32,33 32,9" \
        "$work/lamp.png" -compose Over -composite \
        \( -size 64x64 xc:none -fill "$shine" -draw "ellipse 26,23 8,5 0,360" -blur 0x2 \) \
        -compose Over -composite \
        $(png) "$out/$name"
}
led redDotOff.png "#8a1a14" "#3c0504" "#2a2a2a" "none" "#ffffff30"
led redDotOn.png  "#ffb09a" "#e01008" "#2a2a2a" "#ff202060" "#ffffffb0"

# --- Square push button: 64 x 64. Off is a dark, unlit key standing up; on is the
# same key pressed in and lit from inside, with a red glow around it, so the state
# reads at a glance: lit is on, dark is off.
square()
{
    local name="$1" top="$2" bottom="$3" light="$4" dark="$5" inset="$6" glow="$7"
    local a=$((6 + inset)) b=$((57 - inset))
    convert -size 64x64 xc:none \
        -fill "$glow" -draw "roundrectangle 1,1 62,62 10,10" -channel A -blur 0x3 +channel \
        -fill "#00000050" -draw "roundrectangle $((a + 2)),$((a + 3)) $((b + 2)),$((b + 3)) 7,7" -blur 0x1.5 \
        -fill "$dark" -draw "roundrectangle $a,$a $b,$b 7,7" \
        -fill "$light" -draw "roundrectangle $a,$a $((b - 2)),$((b - 2)) 7,7" \
        \( -size 64x64 gradient:"$top"-"$bottom" \
           \( -size 64x64 xc:black -fill white -draw "roundrectangle $((a + 2)),$((a + 2)) $((b - 2)),$((b - 2)) 5,5" \) \
           -alpha off -compose CopyOpacity -composite \) \
        -compose Over -composite \
        $(png) "$out/$name"
}
square redButtonSquareInactive.png "#4a2420" "#2a1210" "#6a4440" "#140606" 0 "none"
square redButtonSquareActive.png   "#ffb090" "#f02818" "#ffd8c8" "#7a0804" 1 "#ff3020a0"

# --- Waveshapes: 80 x 60, one period in dark grey over a light ground with a faint axis.
ground="#f1f0ea"; axis="#c8c6bc"; ink="#2b2b2b"
wave()
{
    local name="$1" points="$2"
    convert -size 80x60 xc:"$ground" \
        -stroke "$axis" -strokewidth 1 -draw "line 6,30 74,30" \
        -fill none -stroke "$ink" -strokewidth 3 \
        -draw "stroke-linejoin round stroke-linecap round polyline $points" \
        -colors 32 "$out/$name"
}

# x runs 8..72 for one period, y 30 -/+ 20.
sine=$(awk 'BEGIN { for (i = 0; i <= 64; i++) printf "%d,%.2f ", 8 + i, 30 - 20 * sin(2 * 3.14159265358979 * i / 64) }')
noise=$(awk 'BEGIN { s = 4242; for (i = 0; i <= 64; i += 4) { s = (s * 75 + 74) % 65537; printf "%d,%.2f ", 8 + i, 30 - 20 * (2 * s / 65537 - 1) } }')
wave oscillator_sine.gif "$sine"
wave oscillator_square.gif "8,30 8,10 40,10 40,50 72,50 72,30"
wave oscillator_saw.gif "8,50 72,10 72,50"
wave oscillator_noise.gif "$noise"

echo "wrote the eight pictures to $out"
