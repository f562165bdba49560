#!/usr/bin/env bash
# `make run`: with a display, opens the demo disk (demo/) in DOSBox in a window and starts
# TAMROK; without one, runs the menu on the simulated PC and says how to run the DOS demo.
set -euo pipefail
build=$(readlink -f "${1:-build}")
root=$(cd "$(dirname "$0")/.." && pwd)
demo="$root/demo"
if [ -n "${DISPLAY:-}" ]; then
    "$root/scripts/install-deps.sh" dosbox
    echo "Starting the demo disk $demo in DOSBox: TAMROK runs the menu; type EXIT to leave."
    exec dosbox -c "mount c \"$demo\"" -c "c:" -c "TAMROK"
fi
if [ -f "$build/screen_1.zv0" ]; then
    "$root/scripts/run-sim-demo.sh" "$build"
else
    # No default picture built yet: the simulated PC shows the test picture.
    sim="$build/dos/sim-demo"
    mkdir -p "$sim"
    ln -sf "$build/menu-sim" "$sim/menu-sim"
    cp "$build/dos/tests/PICTURE.PCX" "$sim/screen_1.zv0"
    "$root/scripts/run-sim-demo.sh" "$sim"
fi
cat <<EOF2

No display (\$DISPLAY is not set): the menu above ran on the simulated PC.
The real DOS program is on the demo disk $demo. To run it:
  with a display:   make run DISPLAY=:0      (or: dosbox -c "mount c $demo" -c c: -c TAMROK)
  in a virtual X display, typing keys with xdotool:
                    xvfb-run -a make run
  headless, with keys typed ahead (Down, Down, Enter) by our STUFF.COM:
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -noconsole \\
      -c "mount c $demo" -c "mount d $build/dos/tests" -c c: \\
      -c "d:\\stuff 5000 5000 1C0D" -c "call TAMROK" -c exit
    then look at $demo/ZVFILE05.BAT, the launch script the menu wrote.
EOF2
