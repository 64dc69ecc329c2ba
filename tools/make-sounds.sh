#!/usr/bin/env bash
# Makes the game's sound clips and background tracks into resources/Audio/
# with sox (Debian package "sox"). Every file is mono, 22050 Hz, 16-bit WAV;
# sox runs in repeatable mode (-R), so the same sox version gives the same
# bytes. The browser build encodes them to Ogg Vorbis (cmake/WebPage.cmake).
# Usage: tools/make-sounds.sh [OUTPUT_DIR]
set -euo pipefail

out="${1:-$(cd "$(dirname "$0")/.." && pwd)/resources/Audio}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rate=22050
# Synthesis runs at 44.1 kHz (the plucked string needs it); sox resamples on output.
synth_rate=44100
# sox with the shared output format; "-n" input means "synthesise".
gen() { local file="$1"; shift; sox -R -r "$synth_rate" -c 1 -n -r "$rate" -c 1 -b 16 "$file" "$@"; }
# Several synth voices (one per channel) mixed down to one channel.
voices() {
  local file="$1" count="$2"
  shift 2
  sox -R -r "$synth_rate" -c "$count" -n -r "$rate" -c 1 -b 16 "$file" "$@" remix -
}
join() { local file="$1"; shift; sox -R "$@" -r "$rate" -c 1 -b 16 "$file"; }
mix() { local file="$1"; shift; sox -R -m "$@" -r "$rate" -c 1 -b 16 "$file"; }

# ---------------------------------------------------------------- effects

# An engine pulling away towards the bus stop: a low buzz rising in pitch.
gen "$work/engine.wav" synth 0.7 sawtooth 70-150 gain -8 lowpass 600 tremolo 18 30 fade q 0.04 0.7 0.25
gen "$work/chirp.wav" synth 0.08 square 880 gain -16 lowpass 3000 fade q 0.005 0.08 0.03
join "$out/carMoveToBusStop.wav" "$work/chirp.wav" "$work/engine.wav"

# A friendly double horn, then the engine fading away.
voices "$work/horn.wav" 2 synth 0.14 square 392 square 494 gain -12 lowpass 1800 fade q 0.01 0.14 0.03
gen "$work/gap.wav" trim 0 0.05
gen "$work/away.wav" synth 0.6 sawtooth 150-80 gain -8 lowpass 600 tremolo 16 30 fade q 0.02 0.6 0.4
join "$out/carLeaveBusStop.wav" "$work/horn.wav" "$work/gap.wav" "$work/horn.wav" "$work/away.wav"

# A soft bump: a falling low tone under a short burst of filtered noise.
gen "$work/thud.wav" synth 0.3 sine 140-45 fade q 0 0.3 0.26 gain -2
gen "$work/knock.wav" synth 0.3 brownnoise gain -6 lowpass 400 fade q 0 0.3 0.27
mix "$out/hitCar.wav" "$work/thud.wav" "$work/knock.wav"

# Rotor blades: noise chopped at the blade rate, coming and going.
gen "$out/helicopter.wav" synth 1.6 brownnoise gain -4 lowpass 900 tremolo 13 95 fade q 0.3 1.6 0.5

# A light pop as a passenger takes a seat.
gen "$out/passengerGetInCar.wav" synth 0.12 sine 520-1150 fade q 0.005 0.12 0.08 gain -6

# The classic two-step coin ding.
gen "$work/coin1.wav" synth 0.07 square 988 gain -16 lowpass 4000
gen "$work/coin2.wav" synth 0.4 square 1319 gain -16 lowpass 4000 fade q 0 0.4 0.36
join "$out/coin.wav" "$work/coin1.wav" "$work/coin2.wav"

# Win: a rising major arpeggio ending on a held chord.
notes=()
for n in 523.25 659.25 783.99; do
  gen "$work/win_$n.wav" synth 0.13 pluck "$n" gain -3
  notes+=("$work/win_$n.wav")
done
voices "$work/win_end.wav" 3 synth 0.9 pluck 1046.5 pluck 783.99 pluck 659.25 gain -6 fade q 0 0.9 0.5
join "$out/winGame.wav" "${notes[@]}" "$work/win_end.wav"

# Celebrate, the moment a level is won: two party poppers, a quick sparkling
# run up and a shimmering chord over it.
gen "$work/popper.wav" synth 0.14 whitenoise gain -10 highpass 900 lowpass 7000 fade q 0.002 0.14 0.12
gen "$work/pgap.wav" trim 0 0.07
notes=()
for n in 1046.5 1318.5 1568 2093 1568 2093 2637; do
  gen "$work/spark_$n.wav" synth 0.07 pluck "$n" gain -9
  notes+=("$work/spark_$n.wav")
done
voices "$work/shimmer.wav" 3 synth 0.9 sine 1046.5 sine 1568 sine 2093 gain -14 tremolo 11 40 fade q 0.02 0.9 0.6
join "$work/run.wav" "$work/popper.wav" "$work/pgap.wav" "$work/popper.wav" "${notes[@]}" "$work/shimmer.wav"
cp "$work/run.wav" "$out/celebrate.wav"

# Lose: a slow, gently falling line.
notes=()
for n in 392 370 349.23; do
  gen "$work/lose_$n.wav" synth 0.28 triangle "$n" fade q 0.01 0.28 0.06 gain -6
  notes+=("$work/lose_$n.wav")
done
gen "$work/lose_end.wav" synth 0.8 triangle 329.63 tremolo 6 20 fade q 0.01 0.8 0.6 gain -6
join "$out/loseGame.wav" "${notes[@]}" "$work/lose_end.wav"

# A short, soft click for buttons.
gen "$out/tapButton.wav" synth 0.05 sine 1400 fade q 0.002 0.05 0.04 gain -8

# Difficulty up: a rising two-tone alert.
gen "$work/rise1.wav" synth 0.35 square 330-660 gain -16 lowpass 2500 fade q 0.01 0.35 0.05
gen "$work/rise2.wav" synth 0.5 square 440-880 gain -16 lowpass 2500 fade q 0.01 0.5 0.3
join "$out/difficultyIncrease.wav" "$work/rise1.wav" "$work/rise2.wav"

# ---------------------------------------------------------------- background tracks
# Each track is four bars of plucked arpeggios over a soft bass, played twice,
# so it loops cleanly. A bar's notes ring over each other: every note is its
# own voice, started by a delay.

# bar FILE STEP BASS NOTE... : one bar, a note every STEP seconds, over BASS.
bar() {
  local file="$1" step="$2" bass="$3"
  shift 3
  local count=$(( $# + 1 ))
  local length
  length=$(awk -v s="$step" -v n="$#" 'BEGIN { printf "%.3f", s * n }')
  local synth=(synth "$length" pluck "$bass")
  local delays=(0)
  local i=0
  for note in "$@"; do
    synth+=(pluck "$note")
    delays+=("$(awk -v s="$step" -v i="$i" 'BEGIN { printf "%.3f", s * i }')")
    i=$(( i + 1 ))
  done
  sox -R -r "$synth_rate" -c "$count" -n -r "$rate" -c 1 -b 16 "$work/voices.wav" "${synth[@]}" delay "${delays[@]}" \
    remix - trim 0 "$length" fade q 0.01 "$length" 0.03 gain -n -4
  mv "$work/voices.wav" "$file"
}

# track NAME STEP then groups of "BASS n1 n2 ..." separated by ":".
track() {
  local name="$1" step="$2"
  shift 2
  local bars=() index=0 group=()
  for word in "$@" ":"; do
    if [ "$word" = ":" ]; then
      bar "$work/${name}_$index.wav" "$step" "${group[@]}"
      bars+=("$work/${name}_$index.wav")
      index=$(( index + 1 ))
      group=()
    else
      group+=("$word")
    fi
  done
  join "$work/$name.wav" "${bars[@]}" "${bars[@]}"
  # Quieter than the effects, which must stay audible over the music.
  sox -R "$work/$name.wav" -r "$rate" -c 1 -b 16 "$out/$name.wav" gain -n -9
}

# Frequencies (Hz) of the notes used.
C3=130.81 D3=146.83 E3=164.81 F3=174.61 G3=196.00 A3=220.00 B3=246.94
C4=261.63 D4=293.66 E4=329.63 F4=349.23 G4=392.00 A4=440.00 B4=493.88
C5=523.25 D5=587.33 E5=659.25 F5=698.46 G5=783.99 A5=880.00

# Morning lot: C - Am - F - G, bright eighth notes.
track bgm1 0.3 \
  $C3 $C4 $G4 $E5 $G4 $C5 $G4 $E5 $G4 : \
  $A3 $A4 $E5 $C5 $E5 $A4 $E5 $C5 $E5 : \
  $F3 $F4 $C5 $A4 $C5 $F4 $C5 $A4 $C5 : \
  $G3 $G4 $D5 $B4 $D5 $G4 $D5 $B4 $D5

# Easy afternoon: F - Dm - G - C, slower and wider.
track bgm2 0.36 \
  $F3 $F4 $A4 $C5 $F5 $C5 $A4 : \
  $D3 $D4 $F4 $A4 $D5 $A4 $F4 : \
  $G3 $G4 $B4 $D5 $G5 $D5 $B4 : \
  $C3 $C4 $E4 $G4 $C5 $G4 $E4

# Busy stop: G - Dm - Em - C, quick and bouncy.
track bgm3 0.25 \
  $G3 $G4 $B4 $D5 $G5 $D5 $B4 $D5 $B4 : \
  $D3 $D4 $A4 $D5 $F5 $D5 $A4 $D5 $A4 : \
  $E3 $E4 $G4 $B4 $E5 $B4 $G4 $B4 $G4 : \
  $C3 $C4 $E4 $G4 $C5 $G4 $E4 $G4 $E4

echo "sounds written to $out:"
ls -l "$out"
