#!/usr/bin/env bash
# The Wine environment of builds and tests. Never touches the user's own ~/.wine.
#
#   wine-env.sh prefix              make sure the template prefix exists; print its path
#   wine-env.sh display             make sure an Xvfb of ours runs; print its DISPLAY
#   wine-env.sh clone DEST          copy the template prefix, as it was made, to DEST (system files hard-linked;
#                                   registry and users copied)
#   wine-env.sh env                 print the exports that run programs in the template prefix and display
#   wine-env.sh kill PREFIX         end the wineserver of one prefix (and every program running in it)
#   wine-env.sh begin RUNNER        note that the test run of process RUNNER (a CTest) uses this root
#   wine-env.sh stop [RUNNER]       stop our Xvfb and the wineservers of our prefixes, unless another test run
#                                   noted by begin still uses them (RUNNER is the caller's own run)
#
# Which wineserver serves a prefix is decided here only (WINESERVER below); every caller goes through this.
#
# The root folder is $TALVO_WINE_ROOT, else build/wine of the work tree.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
root="${TALVO_WINE_ROOT:-$top/build/wine}"
mkdir -p "$root"
template="$root/prefix"
# The template as it was made, before any program ran in it: what clones are copied from. The unit tests run in the
# template itself, on its own server, which saves the registry now and then (into a file reg<pid><n>.tmp renamed over
# a registry file, or in place where that file has another link) while the tests make and remove files in its
# folders: a copy of the running template could fail on a file gone meanwhile, take a registry file half written,
# or carry a unit test's scratch keys into an end-to-end test's prefix. Nothing runs in this copy, nor writes it.
made="$root/prefix-made"

export WINEDEBUG="${WINEDEBUG:--all}"
arch=$("$top/tools/detect-arch.sh")
if [ "$arch" = i686 ]; then
    export WINEARCH=win32 WINELOADER=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32
else
    export WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
fi

# The lock is a flock on an open file, and flock belongs to the open file, not to the process: every program
# started while it is held that kept descriptor 9 (Xvfb, a wineserver and the services it starts) would hold
# it too, for as long as it lives, once the shell that took it ended without unlocking (a test runner ending a
# test that timed out). Every later caller then waited for ever. Such programs are started with 9>&-.
lock() { exec 9>"$root/.lock"; flock 9; }
# A prefix's own lock, held while its server and desktop start: a second caller for that prefix waits until they
# are up, while callers for other prefixes go on (a desktop may take minutes on a loaded machine).
lock_prefix() { mkdir -p "$1"; exec 9>"$1/.env-lock"; flock 9; }
unlock() { flock -u 9; exec 9>&-; }
# The command line of the script's caller, for the logs that say who stopped or ended a server.
caller() { tr '\0' ' ' < "/proc/$PPID/cmdline" 2>/dev/null || true; }

# Copies prefix $1 to the new folder $2: the registry and the users' folders (which programs write in place: a
# registry file with another link is rewritten in place by its server) are real copies, everything else is hard-linked.
copy_prefix() {
    mkdir -p "$2/drive_c"
    find "$1" -mindepth 1 -maxdepth 1 ! -name drive_c ! -name '*.reg' ! -name '.*' -exec cp -al -t "$2/" {} +
    find "$1/drive_c" -mindepth 1 -maxdepth 1 ! -name users -exec cp -al -t "$2/drive_c/" {} +
    cp -a -t "$2/" "$1"/*.reg "$1/.update-timestamp"
    cp -a "$1/drive_c/users" "$2/drive_c/"
}

make_template() {
    [ -f "$made/.ready" ] && return 0
    lock
    [ -f "$made/.ready" ] && { unlock; return 0; }
    if [ -f "$template/.ready" ]; then
        # A template made before clones were taken from a copy of it as made: its server (when one runs) ends
        # first, so that its registry is saved whole and nothing writes it while it is copied.
        echo "$(date '+%F %T') kill $template by process $PPID to copy it: $(caller)" >> "$root/kills.log"
        WINEPREFIX="$template" "$WINESERVER" -k 2>/dev/null || true
        WINEPREFIX="$template" timeout 60 "$WINESERVER" -w 2>/dev/null || true
    else
        make_new_template
    fi
    rm -rf "$made"
    copy_prefix "$template" "$made"
    # The users' Temp folders come empty, as before any program ran.
    find "$made/drive_c/users" -path '*/Temp/*' -prune -exec rm -rf {} +
    touch "$made/.ready"
    unlock
}

make_new_template() {
    rm -rf "$template"
    # No Mono or Gecko prompts: the programs need neither.
    WINEPREFIX="$template" WINEDLLOVERRIDES="mscoree,mshtml=" "$WINELOADER" wineboot -i >/dev/null 2>&1 9>&- || true
    WINEPREFIX="$template" "$WINESERVER" -w
    cat > "$root/fonts.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"SimSun"="WenQuanYi Zen Hei"
"NSimSun"="WenQuanYi Zen Hei"
"Microsoft YaHei"="WenQuanYi Zen Hei"
"Courier New"="Liberation Mono"
"Arial"="Liberation Sans"
"Times New Roman"="Liberation Serif"
"Tahoma"="DejaVu Sans"
"MS Shell Dlg"="DejaVu Sans"
"MS Shell Dlg 2"="DejaVu Sans"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"=""

[HKEY_CURRENT_USER\Software\Wine\DllOverrides]
"winemenubuilder.exe"=""
REG
    WINEPREFIX="$template" "$WINELOADER" regedit /S "$root/fonts.reg" >/dev/null 2>&1 9>&-
    WINEPREFIX="$template" "$WINESERVER" -w
    [ -f "$template/system.reg" ] || { echo "wine-env: could not create the Wine prefix" >&2; exit 1; }
    # Wine links Desktop, Documents and the like to the host's home folder; programs under test create and
    # delete shortcuts and files there, so they get real folders inside the prefix instead.
    find "$template/drive_c/users" -maxdepth 2 -type l | while read -r link; do
        rm "$link" && mkdir -p "$link"
    done
    touch "$template/.ready"
}

start_display() {
    # A test with a display of its own (tools/with-display.sh) keeps to it.
    if [ -n "${TALVO_DISPLAY:-}" ]; then echo "$TALVO_DISPLAY"; return 0; fi
    lock
    if [ -f "$root/display" ]; then
        d=$(cat "$root/display")
        pid=$(cat "$root/xvfb.pid" 2>/dev/null || true)
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then unlock; echo "$d"; return 0; fi
    fi
    for n in $(seq 90 200); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        # -noreset: see tools/with-display.sh.
        setsid Xvfb ":$n" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 < /dev/null 9>&- &
        pid=$!
        for _ in $(seq 1 50); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        # The lock file names the server that won the number: another root's Xvfb may have taken it at the same
        # moment, its socket then being there while ours is about to end.
        if kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ] \
            && [ "$(tr -d ' \n' < "/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ]; then
            echo ":$n" > "$root/display"; echo "$pid" > "$root/xvfb.pid"; unlock; echo ":$n"; return 0
        fi
    done
    echo "wine-env: no free display for Xvfb" >&2; exit 1
}

# For a desktop that did not come up: the prefix's Wine processes and where each of their threads stands (the
# desktop process and the keeper among them), in a file of its own under $root/desktop-failures; prints its path.
desktop_report() {
    local file pid
    mkdir -p "$root/desktop-failures"
    file="$root/desktop-failures/$(date +%Y%m%d-%H%M%S)-$(basename "$1").txt"
    {
        echo "---- the processes of $1 ----"
        for pid in $(pgrep -f -- 'wine|\.exe' || true); do
            tr '\0' '\n' 2>/dev/null < "/proc/$pid/environ" | grep -qxF "WINEPREFIX=$1" \
                && ps -o pid=,ppid=,stat=,etime=,args= -p "$pid"
        done
        echo "---- their threads ----"
        WINEPREFIX="$1" DISPLAY="$2" timeout 60 "$WINELOADER" winedbg --command "bt all" </dev/null 2>&1 9>&-
    } > "$file" 2>&1 || true
    echo "$file"
}

# Starts the desktop keeper (testing/desktopkeeper) in a prefix whose server has just started and waits for its
# "ready" (or why not). It keeps the pipe it says that on, which nobody reads after that, and no output of ours:
# it lives as long as the server, and a test runner waits for every holder of a test's output.
keep_desktop() {
    local keeper="${TALVO_DESKTOP_KEEPER:-$(dirname "$root")/testing/desktopkeeper/desktopkeeper.exe}" fd line=
    [ -f "$keeper" ] || return 0
    local began=$SECONDS pid status=0
    # What Wine itself prints goes to a file of the prefix (the keeper holds it for as long as it lives).
    exec {fd}< <(WINEPREFIX="$1" DISPLAY="$2" exec "$WINELOADER" "$keeper" </dev/null 2>"$1/.keeper-err" 9>&-)
    pid=$!
    read -r -t 120 -u "$fd" line || status=$?
    exec {fd}<&-
    local took=$((SECONDS - began))
    # A keeper that ended without a word (status 1: the end of its output) is asked for its exit code.
    if [ "$status" -eq 1 ] && [ -z "$line" ]; then
        status=0
        wait "$pid" || status=$?
        line="the keeper ended with exit code $status, printing '$(head -c 300 "$1/.keeper-err" | tr '\n' ' ')'"
    fi
    # A desktop process that could not be started says why; one that started and never got ready does not.
    case "$line" in
    ready | "explorer.exe /desktop did not start"*) ;;
    *) line="${line:-no answer} (where its programs stood: $(desktop_report "$1" "$2"))" ;;
    esac
    # Kept for a test that lost its windows: when each prefix's desktop came up, how long it took, and why not.
    echo "$(date '+%F %T') $1: $line after $took s" >> "$root/desktops.log"
    [ "$line" = ready ] || echo "wine-env: the desktop of $1 did not come up: ${line:-no answer}" >&2
}

case "${1:-}" in
prefix) make_template; echo "$template" ;;
env)
    # The variables a caller needs to run a program itself: eval "$(wine-env.sh env)".
    make_template
    echo "export WINEDEBUG='$WINEDEBUG' WINEARCH=$WINEARCH WINELOADER=$WINELOADER WINESERVER=$WINESERVER"
    prefix="${TALVO_WINEPREFIX:-$template}"
    d=$(start_display)
    # One persistent wineserver a prefix, detached from the caller's output (a test runner waits for
    # every holder of its pipes); a second start while one runs exits at once.
    # Wine's services (services.exe, ...) inherit the output of the program that starts them, so a fresh
    # server gets them started here by a program of no output.
    # They live on the shared display even for a test with a display of its own.
    # The desktop process (explorer.exe /desktop) is started here too, by the desktop keeper, which waits for it
    # and keeps the desktop open while the server runs: left to Wine, every program that finds no desktop starts
    # one and gives it ten seconds, and on a loaded machine a later one left the program without any window.
    # It is on the caller's display: the desktop process grabs the pointer for the prefix's programs (a window
    # dragged or sized by the mouse), and a grab on another display left their move loops waiting for ever.
    shared=$(TALVO_DISPLAY= start_display)
    lock_prefix "$prefix"
    if WINEPREFIX="$prefix" "$WINESERVER" -p </dev/null >/dev/null 2>&1 9>&-; then
        WINEPREFIX="$prefix" DISPLAY="$shared" "$WINELOADER" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
        keep_desktop "$prefix" "$d"
    else
        # 2: the prefix's server runs already. Anything else leaves the program to start a server of Wine's
        # default kind, which ends the prefix's programs once it has been idle: said where a failed test shows it.
        status=$?
        if [ "$status" -ne 2 ]; then
            echo "$(date '+%F %T') $prefix: no persistent server (wineserver -p ended with $status)" \
                >> "$root/desktops.log"
            echo "wine-env: no persistent server for $prefix (wineserver -p ended with $status)" >&2
        fi
    fi
    unlock
    echo "export WINEPREFIX='$prefix' DISPLAY='$d'" ;;
display) start_display ;;
clone)
    make_template
    dest="$2"; rm -rf "$dest"
    copy_prefix "$made" "$dest"
    echo "$dest" ;;
kill)
    [ -f "$2/system.reg" ] || { echo "wine-env: $2 is not a Wine prefix" >&2; exit 2; }
    # Who ended a prefix's server: its programs end with exit code 1 and say nothing.
    echo "$(date '+%F %T') kill $2 by process $PPID: $(caller)" >> "$root/kills.log"
    WINEPREFIX="$2" "$WINESERVER" -k 2>/dev/null || true
    # Waits for the server to be gone (a prefix removed next must not be written to as it saves).
    WINEPREFIX="$2" timeout 60 "$WINESERVER" -w 2>/dev/null || true ;;
begin)
    case "${2:-}" in ''|*[!0-9]*) echo "wine-env: begin wants the test runner's process id" >&2; exit 2 ;; esac
    mkdir -p "$root/runs"; : > "$root/runs/$2" ;;
stop)
    # Two test runs in one build tree share its Wine root: the first to end must not end the servers and the
    # display of the other's running tests. A run whose runner has died counts no more.
    # Who stopped the root, for a test that lost its programs to a stop it did not expect (they end with 0).
    echo "$(date '+%F %T') stop by process $PPID: $(caller)" >> "$root/stops.log"
    [ -n "${2:-}" ] && rm -f "$root/runs/$2"
    for run in "$root"/runs/*; do
        [ -e "$run" ] || continue
        if kill -0 "$(basename "$run")" 2>/dev/null; then
            echo "wine-env: another test run (process $(basename "$run")) still uses $root: left running" >&2
            exit 0
        fi
        rm -f "$run"
    done
    # Only real prefixes (a clone's ".work" folder beside it is none): a wineserver started for a folder that
    # is no prefix would make one there.
    for p in "$root"/prefix "$root"/clones/*; do
        if [ -f "$p/system.reg" ]; then WINEPREFIX="$p" "$WINESERVER" -k 2>/dev/null || true; fi
    done
    if [ -f "$root/xvfb.pid" ]; then kill "$(cat "$root/xvfb.pid")" 2>/dev/null || true; rm -f "$root/xvfb.pid" "$root/display"; fi ;;
*) echo "usage: wine-env.sh prefix|display|env|clone DEST|kill PREFIX|begin RUNNER|stop [RUNNER]" >&2; exit 2 ;;
esac
