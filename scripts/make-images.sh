#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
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

# --- LEDs: 128 x 128, a round lamp in a dark bezel, a soft highlight at the top left.
# Every picture is drawn at twice the size the panel shows it at 100 %, so it stays
# sharp on a screen at 200 %.
led()
{
    local name="$1" centre="$2" edge="$3" bezel="$4" glow="$5" shine="$6"
    convert -size 128x128 radial-gradient:"$centre"-"$edge" \
        \( -size 128x128 xc:black -fill white -draw "circle 64,64 64,20" \) \
        -alpha off -compose CopyOpacity -composite "$work/lamp.png"
    convert -size 128x128 xc:none \
        -fill "$glow" -draw "circle 64,64 64,2" -channel A -blur 0x4 +channel \
        -fill "$bezel" -draw "circle 64,64 64,12" \
        -fill "#00000060" -draw "circle 64,66 64,18" \
        "$work/lamp.png" -compose Over -composite \
        \( -size 128x128 xc:none -fill "$shine" -draw "ellipse 52,46 16,10 0,360" -blur 0x4 \) \
        -compose Over -composite \
        $(png) "$out/$name"
}
led redDotOff.png "#8a1a14" "#3c0504" "#2a2a2a" "none" "#ffffff30"
led redDotOn.png  "#ffb09a" "#e01008" "#2a2a2a" "#ff202060" "#ffffffb0"

# --- Square push button: 128 x 128. Off is a dark, unlit key standing up; on is the
# same key pressed in and lit from inside, with a red glow around it, so the state
# reads at a glance: lit is on, dark is off.
square()
{
    local name="$1" top="$2" bottom="$3" light="$4" dark="$5" inset="$6" glow="$7"
    local a=$((12 + 2 * inset)) b=$((115 - 2 * inset))
    convert -size 128x128 xc:none \
        -fill "$glow" -draw "roundrectangle 2,2 125,125 20,20" -channel A -blur 0x6 +channel \
        -fill "#00000050" -draw "roundrectangle $((a + 4)),$((a + 6)) $((b + 4)),$((b + 6)) 14,14" -blur 0x3 \
        -fill "$dark" -draw "roundrectangle $a,$a $b,$b 14,14" \
        -fill "$light" -draw "roundrectangle $a,$a $((b - 4)),$((b - 4)) 14,14" \
        \( -size 128x128 gradient:"$top"-"$bottom" \
           \( -size 128x128 xc:black -fill white -draw "roundrectangle $((a + 4)),$((a + 4)) $((b - 4)),$((b - 4)) 10,10" \) \
           -alpha off -compose CopyOpacity -composite \) \
        -compose Over -composite \
        $(png) "$out/$name"
}
square redButtonSquareInactive.png "#4a2420" "#2a1210" "#6a4440" "#140606" 0 "none"
square redButtonSquareActive.png   "#ffb494" "#f2301c" "#ffd8c8" "#7a0804" 1 "#ff3020a0"

# --- Waveshapes: 160 x 120, one period in dark grey over a light ground with a faint axis.
ground="#f1f0ea"; axis="#c8c6bc"; ink="#2b2b2b"
wave()
{
    local name="$1" points="$2"
    convert -size 160x120 xc:"$ground" \
        -stroke "$axis" -strokewidth 2 -draw "line 12,60 148,60" \
        -fill none -stroke "$ink" -strokewidth 6 \
        -draw "stroke-linejoin round stroke-linecap round polyline $points" \
        -colors 32 "$out/$name"
}

# x runs 16..144 for one period, y 60 -/+ 40.
sine=$(awk 'BEGIN { for (i = 0; i <= 64; i++) printf "%d,%.2f ", 16 + 2 * i, 60 - 40 * sin(2 * 3.14159265358979 * i / 64) }')
noise=$(awk 'BEGIN { s = 4242; for (i = 0; i <= 64; i += 4) { s = (s * 75 + 74) % 65537; printf "%d,%.2f ", 16 + 2 * i, 60 - 40 * (2 * s / 65537 - 1) } }')
wave oscillator_sine.gif "$sine"
wave oscillator_square.gif "16,60 16,20 80,20 80,100 144,100 144,60"
wave oscillator_saw.gif "16,100 144,20 144,100"
wave oscillator_noise.gif "$noise"

echo "wrote the eight pictures to $out"
