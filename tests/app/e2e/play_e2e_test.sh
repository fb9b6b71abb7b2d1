#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end tests of the real program, run beside a private dummy JACK server on a
# private virtual display (scripts/with-jack.sh, scripts/with-display.sh). One copy of
# the program runs through the cases in order, then a second one started before a JACK
# server of its own; each case checks what a user would see or hear. Recordings, their note lists and screenshots stay in $KAV_ARTIFACTS.
#
# Environment (set by CTest): KAV_STAGE, KAV_CLOSE_WINDOW, KAV_WAV_NOTES,
# KAV_SEND_JACK_MIDI, KAV_ARTIFACTS.
set -uo pipefail
source "$(dirname "$0")/e2e_harness.sh"
trap stop_everything EXIT

#------------------------------------------------------------------------------
case_window_shows_the_panel_under_the_file_menu()
{
    local width height
    eval "$(xdotool getwindowgeometry --shell "$window")"
    width=$WIDTH; height=$HEIGHT
    screenshot "$window" window
    [ "$width" -eq 1200 ] || fail_case "window is $width wide, expected 1200" || return
    # The menu bar sits above the 700 pixels of content.
    [ "$height" -gt 700 ] && [ "$height" -le 740 ] || fail_case "window is $height high: no 700 of content under a menu bar"
}

case_sixteen_preset_files_appear_on_first_start()
{
    local n
    wait_until 5 test -e "$work/stage/resourcesFolder/preset16.xml"
    for n in $(seq 1 16); do
        [ -s "$work/stage/resourcesFolder/preset$n.xml" ] || { fail_case "preset$n.xml missing"; return; }
    done
}

# Typed keys play whenever the window has the focus and no text box is being edited:
# right after start (before anything is clicked), and at once after a slider's text box
# is closed with Return or Escape. Each row: a name, the text box clicked (window
# coordinates, "-" for none), what is typed into it and the key that ends the edit.
# The H typed while the box is open must go into the box, unheard; it also shows the
# click really opened the box. The values typed are the boxes' own, so the sound stays.
typed_key_cases=(
    "at-start        -    -    -    -"
    "detune-return   400  220  0    Return"
    "master-escape   960  285  1    Escape"
    "attack-return   945  690  0.1  Return"
    "release-escape  1155 690  0.1  Escape"
)

case_typed_keys_play_whenever_no_text_box_is_edited()
{
    local row name x y text end_key
    for row in "${typed_key_cases[@]}"; do
        read -r name x y text end_key <<<"$row"
        focus_app
        record 4 "keys-$name"
        sleep 0.2
        if [ "$x" != "-" ]; then
            click_at "$window" "$x" "$y"
            sleep 0.3
            xdotool type --delay 60 "${text}h"
            xdotool key "$end_key"
            sleep 0.2
        fi
        xdotool keydown h; sleep 0.6; xdotool keyup h
        finish_recording "keys-$name" >/dev/null
        expect_notes "keys-$name" "440" || screenshot "$window" "keys-$name"
    done
}

# The framework draws anew after a few idle seconds and then asks for the window's
# position once more; under twm, which names no frame extents, that moved a window down
# by its title bar, and a File menu opened at that moment closed again. Each round
# waits past those seconds, then clicks and moves the focus; nothing may move.
idle_seconds=3.3

# A second window to move the focus to and back.
other_place=""
open_other_place()
{
    [ -n "$other_place" ] && return 0
    xmessage -title kav_other_place "another place for the focus" &
    helper_pids+=($!)
    wait_until 5 has_window_named kav_other_place || return 1
    other_place=$(window_named kav_other_place)
}

# The program's windows on the screen, its menus included.
app_window_count() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }
menu_is_open() { [ "$(app_window_count)" -gt 1 ]; }
menu_is_closed() { [ "$(app_window_count)" -eq 1 ]; }

# Five rounds of six clicks and focus changes: thirty in all.
case_window_stays_where_it_is_put()
{
    local before after round
    open_other_place || { fail_case "no second window"; return; }
    focus_app
    before=$(window_position "$window")
    for round in 1 2 3 4 5; do
        sleep "$idle_seconds"
        click_at "$window" 450 60                 # the title: nothing happens
        xdotool windowfocus --sync "$other_place"; sleep 0.2
        focus_app
        click_at "$window" 25 12                  # File
        wait_until 2 menu_is_open || { fail_case "round $round: the File menu did not open"; xdotool key Escape; return; }
        xdotool key Escape
        wait_until 2 menu_is_closed
        click_at "$window" 450 60
        after=$(window_position "$window")
        [ "$after" = "$before" ] || { fail_case "round $round: the window moved from $before to $after"; return; }
    done
}

case_file_menu_opens_audio_settings_that_stays_put_and_escape_closes_it()
{
    local dialog before after round
    focus_app
    click_at "$window" 25 12          # "File" on the menu bar
    sleep 0.5
    click_at "$window" 80 37          # its first item, just below
    wait_until 5 has_window_named "Audio Settings" \
        || { xdotool key Escape; fail_case "no Audio Settings dialog"; return; }
    dialog=$(window_named "Audio Settings")
    screenshot "$dialog" audio-settings

    open_other_place || { fail_case "no second window"; return; }
    before=$(window_position "$dialog")
    for round in 1 2; do
        sleep "$idle_seconds"
        click_at "$dialog" 12 12                  # beside the labels: nothing happens
        xdotool windowfocus --sync "$other_place"; sleep 0.2
        xdotool windowfocus --sync "$dialog"; sleep 0.2
        after=$(window_position "$dialog")
        [ "$after" = "$before" ] || { fail_case "round $round: the dialog moved from $before to $after"; break; }
    done

    xdotool windowfocus --sync "$dialog"
    xdotool key Escape
    wait_until 5 has_no_window_named "Audio Settings" \
        || fail_case "Escape left the Audio Settings dialog open"
}

case_typed_keys_sound_at_their_pitch()
{
    # H is A4; X moves up an octave, so H then gives A5. Held past the key-repeat delay.
    focus_app
    record 3.4 keys
    sleep 0.2
    xdotool keydown h; sleep 1.2; xdotool keyup h
    sleep 0.3
    xdotool key x
    xdotool keydown h; sleep 0.6; xdotool keyup h
    xdotool key z
    finish_recording keys
    expect_notes keys "440 880"
}

case_jack_midi_notes_sound()
{
    wait_until 5 jack_port_exists "KAV_Radudireri_MIDI:midi_in" || { fail_case "no JACK MIDI input port"; return; }
    record 2.2 jack-midi
    sleep 0.2
    # A3 and E4, half a second each.
    "$KAV_SEND_JACK_MIDI" KAV_Radudireri_MIDI:midi_in 57 500 64 500 || { fail_case "could not send JACK MIDI"; return; }
    finish_recording jack-midi
    expect_notes jack-midi "220 329.63"
}

case_escape_stops_a_note_whose_sender_stopped_mid_note()
{
    local held_for
    record 2.6 escape
    sleep 0.2
    # A3 goes down and its note-off never comes; Escape on the panel must end it.
    "$KAV_SEND_JACK_MIDI" KAV_Radudireri_MIDI:midi_in h57 600 || { fail_case "could not send JACK MIDI"; return; }
    focus_app
    xdotool key Escape
    finish_recording escape
    expect_notes escape "220" || return
    held_for=$(awk -v s="$(note_field escape 0 1)" -v e="$(note_field escape 0 2)" 'BEGIN { print e - s }')
    is_true "d > 0.4 && d < 1.6" d="$held_for" \
        || fail_case "the hanging note sounded $held_for s: Escape did not stop it"
}

#------------------------------------------------------------------------------
# The panel. Points are in window coordinates: the 24-pixel menu bar, then the panel.
oscillator1_square=(140 215)
oscillator1_level=(500 200)
preset_write=(1050 81)
preset_a1=(661 78)
preset_b1=(661 106)
arpeggiator_on=(46 504)

case_waveshape_button_and_level_knob_are_heard()
{
    local sine_brightness
    sine_brightness=$(note_field keys 0 6)
    focus_app
    click_at "$window" "${oscillator1_square[@]}"
    sleep 0.3
    record 4.5 panel-sound
    sleep 0.2
    xdotool keydown h; sleep 0.8; xdotool keyup h
    sleep 0.2
    # Down to its lowest: from where the knob points now, round anticlockwise past its start.
    drag_through "$window" $(( oscillator1_level[0] - 20 )) $(( oscillator1_level[1] + 3 )) \
        -20 15  -15 20  -10 25  -5 30  0 35
    sleep 0.3
    xdotool keydown h; sleep 0.8; xdotool keyup h
    finish_recording panel-sound
    expect_notes panel-sound "440 440" || return

    local square_brightness square_level quiet_brightness quiet_level
    square_brightness=$(note_field panel-sound 0 6); square_level=$(note_field panel-sound 0 5)
    quiet_brightness=$(note_field panel-sound 1 6); quiet_level=$(note_field panel-sound 1 5)
    # The other two oscillators still play sines, so the mix is only partly square.
    is_true "b > 1.3 * s" b="$square_brightness" s="$sine_brightness" \
        || fail_case "the square button changed nothing: brightness $square_brightness, a sine's $sine_brightness" || return
    is_true "q < 0.9 * l && b < 1.2 * s" q="$quiet_level" l="$square_level" b="$quiet_brightness" s="$sine_brightness" \
        || fail_case "the level knob at its lowest still lets the square through: level $square_level -> $quiet_level, brightness $quiet_brightness"
}

case_write_mode_rewrites_a_preset_file_with_the_current_values()
{
    local file="$work/stage/resourcesFolder/preset1.xml"
    focus_app
    click_at "$window" "${preset_write[@]}"
    sleep 0.3
    click_at "$window" "${preset_a1[@]}"
    # The square and the silenced level of oscillator 1, from the case before.
    wait_until 5 grep -q 'oscWaveshape1="1"' "$file" \
        || { fail_case "preset1.xml does not hold the square waveshape: $(grep -o 'oscWaveshape1="[^"]*"' "$file")"; return; }
    # The level as the engine's smoothing has brought it towards 0 by now.
    local level
    level=$(grep -o 'oscLevel1="[^"]*"' "$file" | cut -d'"' -f2)
    is_true "v < 0.001" v="${level:-1}" \
        || fail_case "preset1.xml does not hold the lowered level: oscLevel1=\"$level\""
}

case_arpeggiator_plays_its_steps_in_time()
{
    local onsets gaps
    focus_app
    click_at "$window" "${arpeggiator_on[@]}"
    sleep 0.3
    record 3.0 arpeggio
    sleep 0.2
    xdotool keydown h; sleep 2.4; xdotool keyup h
    finish_recording arpeggio >/dev/null
    click_at "$window" "${arpeggiator_on[@]}"     # off again for the cases after
    "$KAV_WAV_NOTES" --onsets "$work/arpeggio.wav" > "$KAV_ARTIFACTS/arpeggio.onsets"

    # 120 BPM in eighths: a step every 0.25 s, each one struck anew.
    mapfile -t onsets < "$KAV_ARTIFACTS/arpeggio.onsets"
    [ ${#onsets[@]} -ge 7 ] || { fail_case "the arpeggiator struck ${#onsets[@]} steps in 2.4 s, expected 9 or so"; return; }
    gaps=$(printf '%s\n' "${onsets[@]}" | awk 'NR > 1 { printf "%.3f ", $1 - last } { last = $1 }')
    for gap in $gaps; do
        is_true "g > 0.22 && g < 0.28" g="$gap" || { fail_case "steps out of time: gaps $gaps"; return; }
    done
}

case_focus_moving_away_releases_held_keys()
{
    local other released_at held_for
    focus_app
    xmessage -title kav_other_window "another window" &
    helper_pids+=($!)
    wait_until 5 has_window_named kav_other_window || { fail_case "no second window"; return; }
    other=$(window_named kav_other_window)
    focus_app

    record 3.0 focus
    sleep 0.2
    xdotool keydown h; sleep 0.8
    xdotool windowfocus --sync "$other"       # the key is still down
    sleep 1.5
    xdotool keyup h                           # ...and comes up in the other window
    finish_recording focus
    expect_notes focus "440" || return

    # Held 0.8 s, then 0.1 s of release: it must end long before the key came up.
    held_for=$(awk -v s="$(note_field focus 0 1)" -v e="$(note_field focus 0 2)" 'BEGIN { print e - s }')
    awk -v d="$held_for" 'BEGIN { exit !(d > 0.6 && d < 1.5) }' \
        || fail_case "the note sounded $held_for s: not released when the focus left"
    focus_app
}

# Mean red of the preset button's lamp, 0..1.
lamp_red()
{
    local shot="$KAV_ARTIFACTS/$1.png"
    screenshot "$window" "$1"
    convert "$shot" -crop "16x8+$(( preset_b1[0] - 8 ))+$(( preset_b1[1] - 4 ))" -format '%[fx:mean.r]' info:
}

case_program_change_over_jack_lights_and_plays_its_preset()
{
    # Oscillator 1 is a silenced square from the cases before; program 8 is B1, a
    # default preset: all sines at their default level, and its lamp lights.
    local before after brightness sine_brightness
    sine_brightness=$(note_field keys 0 6)
    focus_app
    before=$(lamp_red program-before)
    "$KAV_SEND_JACK_MIDI" KAV_Radudireri_MIDI:midi_in p8 400 || { fail_case "could not send JACK MIDI"; return; }
    after=$(lamp_red program-after)
    is_true "a > b + 0.1" a="$after" b="$before" \
        || fail_case "B1's lamp did not light after program change 8: red $before -> $after" || return

    record 1.6 program
    sleep 0.2
    "$KAV_SEND_JACK_MIDI" KAV_Radudireri_MIDI:midi_in 69 800 || { fail_case "could not send JACK MIDI"; return; }
    finish_recording program
    expect_notes program "440" || return
    brightness=$(note_field program 0 6)
    is_true "b < 1.2 * s" b="$brightness" s="$sine_brightness" \
        || fail_case "still the square after program change 8: brightness $brightness, a sine's $sine_brightness"
}

# expect_clean_exit WHAT: the program ends within 10 s of WHAT, with status 0 and no leak report.
expect_clean_exit()
{
    local rc
    wait_until 10 bash -c "! kill -0 $app_pid" || { fail_case "still running 10 s after $1"; return 1; }
    wait "$app_pid"; rc=$?
    app_pid=""
    [ "$rc" -eq 0 ] || { fail_case "exit status $rc after $1"; return 1; }
    ! grep -qi "leaked" "$app_log" || { fail_case "leak report: $(grep -i leaked "$app_log" | head -n 3)"; return 1; }
}

case_closing_the_window_ends_the_program_cleanly()
{
    "$KAV_CLOSE_WINDOW" "$window" || { fail_case "could not ask the window to close"; return; }
    expect_clean_exit "its window closed"
}

# A second run: the program starts while no JACK server runs, so without sound; a
# server starts; opening the audio settings opens JACK's output at once.
case_audio_settings_open_a_jack_server_started_after_the_program()
{
    local dialog
    reserve_late_jack_name || { fail_case "no free name for a second JACK server"; return; }
    export JACK_DEFAULT_SERVER="$late_jack_name"
    start_app --silent || { fail_case "the program did not start without a JACK server"; return; }
    start_late_jack_server || { fail_case "could not start a second JACK server"; return; }

    focus_app
    click_at "$window" 25 12          # File
    sleep 0.5
    click_at "$window" 80 37          # Audio Prefrences
    wait_until 5 has_window_named "Audio Settings" \
        || { xdotool key Escape; fail_case "no Audio Settings dialog"; return; }
    dialog=$(window_named "Audio Settings")
    wait_until 5 jack_port_exists "KAV_Radudireri:out_1" \
        || fail_case "the dialog opened no output on the JACK server"
    screenshot "$dialog" audio-settings-late-jack
    xdotool windowfocus --sync "$dialog"
    xdotool key Escape
    wait_until 5 has_no_window_named "Audio Settings" || { fail_case "Escape left the dialog open"; return; }

    focus_app
    record 2 late-jack
    sleep 0.2
    xdotool keydown h; sleep 0.6; xdotool keyup h
    finish_recording late-jack
    expect_notes late-jack "440"
}

# Ctrl+Q while a note sounds: the program ends as closing its window does, the note
# fading out over a few milliseconds rather than cut off.
case_ctrl_q_quits_with_the_closing_fade()
{
    local held fall
    focus_app
    record 3 quit
    sleep 0.3
    xdotool keydown h; sleep 0.6
    xdotool key ctrl+q
    expect_clean_exit "Ctrl+Q"
    xdotool keyup h
    finish_recording quit >/dev/null
    read -r held fall < <("$KAV_WAV_NOTES" --ending "$work/quit.wav")
    log "  the last note: peak $held, from half of it to silence in $fall s"
    is_true "h > 0.05" h="$held" || { fail_case "no note sounded when the program quit"; return; }
    # A cut takes no time; the note's own release of 0.1 s takes some 25 ms from half.
    is_true "f > 0.0015 && f < 0.015" f="$fall" \
        || fail_case "the sound did not end in the closing fade: $fall s from half its level to silence"
}

#------------------------------------------------------------------------------
# In order: the first program ends with its window closed; a second one is started
# before a JACK server runs and ends with Ctrl+Q.
cases=(
    case_window_shows_the_panel_under_the_file_menu
    case_typed_keys_play_whenever_no_text_box_is_edited
    case_sixteen_preset_files_appear_on_first_start
    case_window_stays_where_it_is_put
    case_file_menu_opens_audio_settings_that_stays_put_and_escape_closes_it
    case_typed_keys_sound_at_their_pitch
    case_jack_midi_notes_sound
    case_escape_stops_a_note_whose_sender_stopped_mid_note
    case_waveshape_button_and_level_knob_are_heard
    case_write_mode_rewrites_a_preset_file_with_the_current_values
    case_arpeggiator_plays_its_steps_in_time
    case_focus_moving_away_releases_held_keys
    case_program_change_over_jack_lights_and_plays_its_preset
    case_closing_the_window_ends_the_program_cleanly
    case_audio_settings_open_a_jack_server_started_after_the_program
    case_ctrl_q_quits_with_the_closing_fade
)

copy_stage
start_app || { cat "$app_log"; exit 1; }
log "window $window, pid $app_pid"

for c in "${cases[@]}"; do
    log "${c#case_}"
    before=$failures
    "$c"
    [ $failures -eq $before ] && log "  ok"
done

if [ $failures -ne 0 ]; then
    log "$failures case(s) failed; program output:"
    cat "$app_log"
    exit 1
fi
log "PASS: all ${#cases[@]} cases"
