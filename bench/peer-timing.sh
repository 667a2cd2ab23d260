# Shared by the side-by-side benches (sourced): building kestrune-cli for timing, the best-of-N timer and the
# report lines. The caller sets RUNS and BUILD (empty: build-bench/ in the source tree) before sourcing.

SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$SOURCE/build-bench}"

# Fails unless every named tool is installed.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "error: $tool is needed" >&2; exit 2; }
    done
}

# Builds kestrune-cli (Release, without tests or window) and sets CLI to it.
build_cli() {
    if [ ! -f "$BUILD/build.ninja" ]; then
        cmake -S "$SOURCE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_TESTS=OFF \
              -DKESTRUNE_BUILD_GUI=OFF >/dev/null
    fi
    cmake --build "$BUILD" --target kestrune-cli >/dev/null
    CLI="$(cd "$BUILD" && pwd)/kestrune-cli"
}

# The best wall time (seconds) of RUNS runs of a command and the largest peak memory (kB) seen; PREP (a
# shell snippet) runs before each run, outside the timing.
best_time=0
best_mem=0
measure() {
    local prep="$1"
    shift
    best_time=""
    best_mem=0
    local i start end t m
    for ((i = 0; i < RUNS; i++)); do
        eval "$prep"
        start=$EPOCHREALTIME
        /usr/bin/time -f "%M" -o time.out "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; cat time.out >&2; exit 2; }
        end=$EPOCHREALTIME
        t=$(echo "$end - $start" | bc -l)
        m=$(tail -1 time.out)
        if [ -z "$best_time" ] || (( $(echo "$t < $best_time" | bc -l) )); then best_time="$t"; fi
        if (( m > best_mem )); then best_mem="$m"; fi
    done
    best_time=$(printf '%.3f' "$best_time")
}

status=0
report_header() {
    printf '\n%-34s %10s %10s %8s %6s %10s\n' "work" "peer s" "ours s" "ratio" "goal" "our MB"
}
# One line: WORK PEER_TIME OUR_TIME GOAL OUR_KB [MEMORY_CAP_MB, default 256]. A ratio (peer time / our time)
# below the goal, or our peak memory above the cap, marks it missed.
report() {
    local ratio mb cap verdict=""
    ratio=$(echo "scale=2; $2 / $3" | bc -l)
    mb=$(( $5 / 1024 ))
    cap=${6:-256}
    if (( $(echo "$ratio < $4" | bc -l) )) || (( mb > cap )); then verdict="  MISSED"; status=1; fi
    printf '%-34s %10s %10s %8s %6s %10s%s\n' "$1" "$2" "$3" "$ratio" "$4" "$mb" "$verdict"
}
size_of() { stat -c %s "$1"; }
