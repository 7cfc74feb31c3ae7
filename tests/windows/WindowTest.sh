#!/usr/bin/env bash
# The Windows window as a person meets it: quorvel.exe started under Wine on
# an X server with a file as its argument, its controls read from outside by
# a helper program once the check has run: the caption and the four lines,
# byte for byte. A file it cannot show gives "no file" instead. Then, as a
# user would with keys and the mouse: Tab to the file list, Down, Enter
# checks the file; a double-click on the optimal line opens the comparison,
# Alt+S and Enter in the save dialog write the file at the optimal
# resolution, and the comparison says so, and Alt+R and Alt+T reach its two
# fields; the file list follows its folder, of 2 files and of 19, as files
# come and go, and a file in a folder deeper than MAX_PATH saves beside
# itself; Tab, a larger size and Escape in the comparison; the
# version box names the
# program and its version, and closes with Enter. Last, the window's size at 96
# and at 144 dots per inch. Needs Wine
# and its prefix set up; starts Xvfb when there is no display, and a Wine
# session of its own on the display (any other ends).
#   WindowTest.sh QUORVEL_EXE READ_WINDOW_TEXTS_EXE [SCREENSHOT.png]
set -euo pipefail
program=$(realpath "$1")
reader=$(realpath "$2")
screenshot=${3:-}
work=$(mktemp -d)
dpi_key='HKCU\Control Panel\Desktop'
cleanup() {
    wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1 || true
    wineserver -k 2>/dev/null || true
    [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
    echo "$*"
    failed=1
}

if [[ -z "${DISPLAY:-}" ]]; then
    display=:$((100 + RANDOM % 100))
    Xvfb "$display" -screen 0 800x600x24 -nolisten tcp &
    xvfb=$!
    export DISPLAY=$display
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
fi

# Wine's desktop draws on the display its session started with: a session
# of its own, on this display.
wineserver -k 2>/dev/null || true
wineserver -w

# Division 96, one track, deltas 24 and 48: the optimal resolution is 96 ÷ 24 = 4.
mkdir "$work/songs"
printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk\x00\x00\x00\x14' >"$work/songs/song.mid"
printf '\x00\x90\x3c\x64\x18\x80\x3c\x00\x30\x90\x40\x64\x18\x80\x40\x00\x00\xff\x2f\x00' \
    >>"$work/songs/song.mid"

# Runs the window on its arguments until its caption and four lines are
# wanted (as lines_of prints them), or time runs out; saves a picture of it
# when asked; prints the controls as the helper reads them. It waits for
# every line it is to be checked on, not for one of them: the lines are set
# one after another, and a loaded machine can be read between two.
read_window() {
    local wanted=$1 picture=$2 texts=""
    shift 2
    (cd "$work/songs" && exec wine "$program" "$@") >/dev/null 2>&1 &
    local app=$!
    for _ in $(seq 60); do
        texts=$(wine "$reader" QuorvelWindow 30 2>/dev/null | tr -d '\r')
        [[ "$(lines_of <<<"$texts")" == "$wanted" ]] && break
        sleep 0.5
    done
    if [[ -n "$picture" ]]; then
        local id
        id=$(xdotool search --onlyvisible --name "Quorvel" | head -n 1)
        sleep 1
        xwd -silent -id "$id" | convert xwd:- "png:$picture"
    fi
    wine "$reader" QuorvelWindow 10 --close >/dev/null 2>&1 || true
    for _ in $(seq 50); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$app" 2>/dev/null && fail "the window did not close when asked"
    printf '%s\n' "$texts"
}

# The controls' texts by id: the caption, then Label1(0) to Label1(3).
lines_of() {
    awk -F '\t' '$1 == "caption" { caption = $2 }
                 $1 >= 110 && $1 <= 113 { line[$1 - 110] = $3 }
                 END { print caption; for (i = 0; i < 4; i++) print line[i] }'
}

expected=$'最適分解能計算ソフト－Quorvel\nファイル名－ song.mid\n分解能－96\n最適分解能－96÷24＝4\n計算中－1/1'
texts=$(read_window "$expected" "$screenshot" 'Z:'"$work/songs/song.mid")
[[ "$(lines_of <<<"$texts")" == "$expected" ]] || fail "after the check the window shows:
$texts"

expected=$'最適分解能計算ソフト－Quorvel\nファイル名－\n分解能－\n最適分解能－\nファイルがありません'
texts=$(read_window "$expected" "" 'Z:'"$work/songs/missing.mid")
[[ "$(lines_of <<<"$texts")" == "$expected" ]] || fail "given a missing file the window shows:
$texts"
# Waits for a visible window whose name matches, and prints its id.
window_named() {
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [[ -n "$id" ]] && break
        sleep 0.2
    done
    echo "$id"
}

# Prints a window's controls once its control id holds text with wanted.
texts_when() {
    local class=$1 id=$2 wanted=$3 texts=""
    for _ in $(seq 40); do
        texts=$(wine "$reader" "$class" 10 2>/dev/null | tr -d '\r')
        awk -F '\t' -v id="$id" '$1 == id' <<<"$texts" | grep -qF "$wanted" && break
        sleep 0.5
    done
    printf '%s\n' "$texts"
}

# Presses keys in the comparison, then Return in the save dialog they open,
# and holds the line under the table and the written file's division (as
# hex digits) to those wanted.
saved_from_comparison() {
    local keys=$1 name=$2 line=$3 division=$4 save result written
    # shellcheck disable=SC2086 # the keys are words of their own
    xdotool key --window "$comparison" $keys 2>/dev/null
    save=$(window_named "この分解能で保存")
    if [[ -z "$save" ]]; then
        fail "$keys in the comparison opened no save dialog"
        return
    fi
    sleep 1
    xdotool key --window "$save" Return 2>/dev/null
    texts=$(texts_when QuorvelComparison 202 "$name")
    result=$(awk -F '\t' '$1 == 202 { print $3 }' <<<"$texts")
    [[ "$result" == "$line" ]] || fail "after saving $name the comparison says: $result"
    written=$(od -An -tx1 -j12 -N2 "$work/songs/$name" 2>/dev/null | tr -d ' ')
    [[ "$written" == "$division" ]] || fail "$name's division is '$written', not $division"
}

# Prints the file list's names, one a line, once they are wanted, or as
# they stood when time ran out.
files_when() {
    local wanted=$1 files=""
    for _ in $(seq 40); do
        files=$(wine "$reader" QuorvelWindow 10 2>/dev/null | tr -d '\r' |
            awk -F '\t' '$1 ~ /^103\./ { print $3 }')
        [[ "$files" == "$wanted" ]] && break
        sleep 0.5
    done
    printf '%s\n' "$files"
}

(cd "$work/songs" && exec wine "$program") >/dev/null 2>&1 &
app=$!
window=$(window_named "Quorvel")
if [[ -z "$window" ]]; then
    fail "started without a file, the window did not show"
else
    xdotool key --window "$window" Tab Tab Down Return 2>/dev/null
    texts=$(texts_when QuorvelWindow 113 "計算中－1/1")
    texts=$(texts_when QuorvelWindow 112 "最適分解能－96")
    expected=$'最適分解能計算ソフト－Quorvel\nファイル名－ song.mid\n分解能－96\n最適分解能－96÷24＝4\n計算中－1/1'
    [[ "$(lines_of <<<"$texts")" == "$expected" ]] || fail "after Tab Tab Down Enter the window shows:
$texts"

    # The file list follows its folder: a file saved into it by another
    # program appears, and the selection stays on its file.
    cp "$work/songs/song.mid" "$work/songs/a new song.mid"
    texts=$(texts_when QuorvelWindow 103.item "a new song.mid")
    files=$(awk -F '\t' '$1 ~ /^103\./ { print $1 " " $3 }' <<<"$texts")
    [[ "$files" == $'103.item a new song.mid\n103.selected song.mid' ]] ||
        fail "after a file was added the file list holds:
$files"

    # In a folder of many files, a file removed and another added at once
    # both show, and so does a change after them: once, only the first
    # change into a full folder ever showed.
    for take in $(seq -w 1 17); do
        cp "$work/songs/song.mid" "$work/songs/take $take.mid"
    done
    takes=$(seq -w 1 17 | sed 's/.*/take &.mid/')
    files=$(files_when "a new song.mid"$'\n'"song.mid"$'\n'"$takes")
    [[ "$files" == "a new song.mid"$'\n'"song.mid"$'\n'"$takes" ]] ||
        fail "after 17 files were added the file list holds:
$files"
    rm "$work/songs/a new song.mid"
    touch "$work/songs/zz-new.mid"
    files=$(files_when "song.mid"$'\n'"$takes"$'\n'"zz-new.mid")
    [[ "$files" == "song.mid"$'\n'"$takes"$'\n'"zz-new.mid" ]] ||
        fail "after one file was removed and one added the file list holds:
$files"
    rm "$work/songs/zz-new.mid" "$work/songs/take 17.mid"
    files=$(files_when "song.mid"$'\n'"$(head -n 16 <<<"$takes")")
    [[ "$files" == "song.mid"$'\n'"$(head -n 16 <<<"$takes")" ]] ||
        fail "after two more files were removed the file list holds:
$files"

    # バージョン情報 stands at (312, 152), 113 × 33 pixels: its box names the
    # program and its version, under its title, and OK closes it.
    xdotool mousemove --window "$window" 368 168 click 1 2>/dev/null
    texts=$(texts_when '#32770' caption "バージョン情報")
    box=$(awk -F '\t' '$1 == "caption" || $2 == "Static" { print $NF }' <<<"$texts" | grep -v '^$')
    version=$(sed -n 's/^project(Quorvel VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
    expected="Quorvel バージョン情報
最適分解能計算ソフト ― Quorvel $(printf '%40s' '')Version $version"
    [[ "$box" == "$expected" ]] || fail "the version box shows:
$texts"
    xdotool key --window "$(window_named "バージョン情報")" Return 2>/dev/null
    for _ in $(seq 20); do
        [[ -z "$(xdotool search --onlyvisible --name "バージョン情報" 2>/dev/null)" ]] && break
        sleep 0.2
    done
    [[ -z "$(xdotool search --onlyvisible --name "バージョン情報" 2>/dev/null)" ]] ||
        fail "the version box did not close with Enter"

    # The control that has the focus, by id, before the comparison opens: the
    # version box's button, which was pressed last, had it before the box
    # and has it again after.
    focused=$(wine "$reader" QuorvelWindow 10 2>/dev/null | tr -d '\r' | awk -F '\t' '$1 == "focus" { print $2 }')
    # Line 2 stands at (16, 264) and is 393 × 17 pixels in the window.
    xdotool mousemove --window "$window" 212 272 click --repeat 2 --delay 80 1 2>/dev/null
    comparison=$(window_named "分解能の比較")
    [[ -n "$comparison" ]] || fail "a double-click on the optimal line opened no comparison"
    # Above its table, the file's one track: its notes on sixteenths, which
    # hold the file at 4 where End of Track alone would need 1.
    texts=$(texts_when QuorvelComparison 213 "トラック 1")
    tracks=$(awk -F '\t' '$1 == 213 { print $3 }' <<<"$texts")
    [[ "$tracks" == "トラック 1：分解能 4、ノート 2、ノートの分解能 4、クオンタイズ済み（グリッド 4）、分解能を決めているもの：ノートの開始 2、ノートの終わり 2" ]] ||
        fail "the comparison's tracks read: $tracks"
    recommendation=$(awk -F '\t' '$1 == 214 { print $3 }' <<<"$texts")
    [[ "$recommendation" == "推奨 4：これより粗い分解能はどれも許容するずれを超える" ]] ||
        fail "the comparison's recommendation reads: $recommendation"
    saved_from_comparison alt+s song-4.mid \
        "song-4.mid を分解能 4 で保存しました（動いたイベントはありません）" 0004
    # With the comparison open, the main window's file list still follows its
    # folder: the file just saved into it shows.
    files=$(files_when "song-4.mid"$'\n'"song.mid"$'\n'"$(head -n 16 <<<"$takes")")
    [[ "$files" == "song-4.mid"$'\n'"song.mid"$'\n'"$(head -n 16 <<<"$takes")" ]] ||
        fail "with the comparison open, after its save the file list holds:
$files"

    # The fields' access keys: Alt+R goes to the resolution, Alt+T to the
    # tolerance, and each takes what is typed next.
    xdotool key --window "$comparison" alt+r 4 8 2>/dev/null
    texts=$(texts_when QuorvelComparison 205 "48")
    typed=$(awk -F '\t' '$1 == 205 { print $3 }' <<<"$texts")
    [[ "$typed" == "48" ]] || fail "after Alt+R and 48 the resolution field holds '$typed':
$texts"
    xdotool key --window "$comparison" alt+t 2 period 5 2>/dev/null
    texts=$(texts_when QuorvelComparison 209 "2.5")
    typed=$(awk -F '\t' '$1 == 209 { print $3 }' <<<"$texts")
    [[ "$typed" == "2.5" ]] || fail "after Alt+T and 2.5 the tolerance field holds '$typed':
$texts"

    # The Tab key follows what is seen: from the tolerance to what a save
    # may move, below it.
    xdotool key --window "$comparison" Tab 2>/dev/null
    texts=$(texts_when QuorvelComparison focus 217)
    [[ "$(awk -F '\t' '$1 == "focus" { print $2 }' <<<"$texts")" == 217 ]] ||
        fail "Tab from the tolerance does not reach what a save may move:
$texts"
    # It can be made larger, and its table takes the room.
    table_size() { awk -F '\t' '$1 == "201.size" { print $3 }'; }
    texts=$(wine "$reader" QuorvelComparison 10 2>/dev/null | tr -d '\r')
    [[ "$(awk -F '\t' '$1 == "frame" { print $2 }' <<<"$texts")" == sizable ]] ||
        fail "the comparison's frame cannot be dragged larger"
    small=$(table_size <<<"$texts")
    xdotool windowsize "$comparison" 1100 800 2>/dev/null
    sleep 1
    large=$(wine "$reader" QuorvelComparison 10 2>/dev/null | tr -d '\r' | table_size)
    if [[ -z "$small" || -z "$large" || "${large%x*}" -le "${small%x*}" ||
        "${large#*x}" -le "${small#*x}" ]]; then
        fail "made larger, the comparison's table went from '$small' to '$large'"
    fi

    # Where a row moves the file: the line above the list, the list and the
    # strip follow the chosen row. Back to the table (the strip is hidden
    # while nothing moves), Home chooses resolution 1, a quarter note: the
    # first note off, the second note and End of Track move, the second
    # note's off and the end by a whole quarter, 500 ms, all in bar 1.
    xdotool key --window "$comparison" shift+Tab shift+Tab shift+Tab Home 2>/dev/null
    texts=$(texts_when QuorvelComparison 210 "分解能 1 で")
    summary=$(awk -F '\t' '$1 == 210 { print $3 }' <<<"$texts")
    [[ "$summary" == "分解能 1 で動くイベント 4（トラック 1：4）" ]] ||
        fail "with resolution 1 chosen the line above the moves says: $summary"
    [[ "$(awk -F '\t' '$1 == "212.rows" { print $3 }' <<<"$texts")" == 4 ]] ||
        fail "with resolution 1 chosen the list of moves holds:
$texts"
    [[ "$(awk -F '\t' '$1 == 211 { print $3 }' <<<"$texts")" == "小節 1：最大 500.00 ms" ]] ||
        fail "the strip says:
$texts"
    # The picture: the strip's one bar is drawn shaded, not left blank.
    at=$(awk -F '\t' '$1 == "211.at" { print $3 }' <<<"$texts")
    if [[ "$at" =~ ^([0-9]+),([0-9]+),([0-9]+)x([0-9]+)$ ]]; then
        x=$((BASH_REMATCH[1] + BASH_REMATCH[3] / 2))
        y=$((BASH_REMATCH[2] + BASH_REMATCH[4] / 2))
        # Wine's X window is the client area.
        colour=$(xwd -silent -id "$comparison" | convert xwd:- -format "%[pixel:p{$x,$y}]" info:)
        [[ -n "$colour" && "$colour" != "white" && "$colour" != "srgb(255,255,255)" ]] ||
            fail "the strip's bar is drawn '$colour'"
    else
        fail "the strip stands at '$at'"
    fi
    # The table kept the focus through the busy work, and Tab reaches the
    # strip, whose Enter chooses the bar: the list's first move.
    [[ "$(awk -F '\t' '$1 == "focus" { print $2 }' <<<"$texts")" == 201 ]] ||
        fail "after choosing a row the focus is not on the table:
$texts"
    xdotool key --window "$comparison" Tab Return 2>/dev/null
    texts=$(texts_when QuorvelComparison 212.chosen 0)
    [[ "$(awk -F '\t' '$1 == "212.chosen" { print $3 }' <<<"$texts")" == 0 ]] ||
        fail "Enter on the strip chose no move:
$texts"
    # A click on the header of the error's column sorts the list by it, a
    # second the other way: the list saved below goes in that order, the
    # whole quarter's moves first.
    header=$(awk -F '\t' '$1 == "212.header" { print $3 }' <<<"$texts")
    widths=$(awk -F '\t' '$1 == "212.columns" { print $3 }' <<<"$texts")
    if [[ "$header" =~ ^([0-9]+),([0-9]+),([0-9]+)x([0-9]+)$ ]] &&
        [[ $(tr ',' '\n' <<<"$widths" | wc -l) -ge 7 ]]; then
        x=$((BASH_REMATCH[1] + $(cut -d, -f1-6 <<<"$widths" | tr ',' '+') +
            $(cut -d, -f7 <<<"$widths") / 2))
        y=$((BASH_REMATCH[2] + BASH_REMATCH[4] / 2))
        xdotool mousemove --window "$comparison" "$x" "$y" click 1 2>/dev/null
        sleep 0.5
        xdotool mousemove --window "$comparison" "$x" "$y" click 1 2>/dev/null
        sleep 0.5
    else
        fail "the list's header stands at '$header', its columns are '$widths'"
    fi
    # Alt+L saves the list of moves, as CSV for a spreadsheet, beside the song.
    xdotool key --window "$comparison" alt+l 2>/dev/null
    list=$(window_named "一覧を保存")
    [[ -n "$list" ]] || fail "Alt+L in the comparison opened no save dialog for the list"
    sleep 1
    xdotool key --window "$list" Return 2>/dev/null
    texts=$(texts_when QuorvelComparison 202 "song-1-moves.csv")
    result=$(awk -F '\t' '$1 == 202 { print $3 }' <<<"$texts")
    [[ "$result" == "一覧を song-1-moves.csv に保存しました（4 行）" ]] ||
        fail "after saving the list the comparison says: $result"
    [[ "$(head -c 3 "$work/songs/song-1-moves.csv" | od -An -tx1 | tr -d ' ')" == efbbbf ]] ||
        fail "song-1-moves.csv does not start with UTF-8's mark"
    [[ $(grep -c $'\r$' "$work/songs/song-1-moves.csv") -eq 5 ]] ||
        fail "song-1-moves.csv holds not the header and 4 rows, each ended CR LF"
    errors=$(tail -n +2 "$work/songs/song-1-moves.csv" | cut -d, -f7 | tr -d '\r' | tr '\n' ' ')
    [[ "$errors" == "500.00 500.00 "* && "$errors" != *"500.00 " ]] ||
        fail "the list saved after sorting by its error goes: $errors"
    # The focus goes on in the list, not on the button, which is no Tab stop.
    [[ "$(awk -F '\t' '$1 == "focus" { print $2 }' <<<"$texts")" == 212 ]] ||
        fail "after saving the list the focus is not on the list:
$texts"

    # Alt+M and Down choose to move only what holds the file back, its
    # notes; Alt+K keeps the division, which 1 divides; Enter in the typed
    # field saves at 48 and the file keeps its division of 96.
    xdotool key --window "$comparison" alt+m Down 2>/dev/null
    held="分解能を決めているものだけ（トラック 1 のノートの開始、ノートの終わり）"
    texts=$(texts_when QuorvelComparison 217 "$held")
    [[ "$(awk -F '\t' '$1 == 217 { print $3 }' <<<"$texts")" == "$held" &&
        "$(awk -F '\t' '$1 == "217.shown" { print $3 }' <<<"$texts")" == yes ]] ||
        fail "after Alt+M and Down, what a save may move reads:
$texts"
    xdotool key --window "$comparison" alt+k 2>/dev/null
    texts=$(texts_when QuorvelComparison 218.state $'\tchecked')
    [[ "$(awk -F '\t' '$1 == "218.state" { print $3 }' <<<"$texts")" == checked ]] ||
        fail "Alt+K did not check keeping the division:
$texts"
    saved_from_comparison "alt+r Return" song-48.mid \
        "song-48.mid を分解能 96 のまま、分解能 48 のグリッドに合わせて保存しました（動いたイベントはありません）" 0060

    # Escape closes it, and the main window's control that had the focus has
    # it again.
    xdotool key --window "$comparison" Escape 2>/dev/null
    for _ in $(seq 20); do
        [[ -z "$(xdotool search --onlyvisible --name "分解能の比較" 2>/dev/null)" ]] && break
        sleep 0.2
    done
    texts=$(texts_when QuorvelWindow focus "$focused")
    after=$(awk -F '\t' '$1 == "focus" { print $2 }' <<<"$texts")
    [[ -n "$focused" && "$after" == "$focused" ]] ||
        fail "after Escape closed the comparison the focus is on '$after', not '$focused'"
fi
wineserver -k 2>/dev/null || true
wineserver -w

# Saving a file from a folder deeper than MAX_PATH, which the save dialog
# cannot open: the window asks whether to save beside the file, and Enter
# saves it there. The dialog used to fault in such a folder and end the
# window, and then to save three folders up.
deep="$work/songs"
while ((${#deep} < 300)); do
    deep="$deep/a folder of forty characters in its name"
done
mkdir -p "$deep"
cp "$work/songs/song.mid" "$deep/deep.mid"
# What Wine says of the window (its debugger's account, should it fault) is
# kept, and shown where this part fails: a run once hung here on a fault
# that no later run showed.
(cd "$work/songs" && exec wine "$program" "Z:$deep/deep.mid") >"$work/deep-window.log" 2>&1 &
app=$!
window=$(window_named "Quorvel")
texts=$(texts_when QuorvelWindow 112 "最適分解能－96")
[[ "$(awk -F '\t' '$1 == 112 { print $3 }' <<<"$texts")" == "最適分解能－96÷24＝4" ]] ||
    fail "in a folder of ${#deep} characters the window shows:
$texts
and Wine says:
$(tail -n 60 "$work/deep-window.log")"
xdotool mousemove --window "$window" 212 272 click --repeat 2 --delay 80 1 2>/dev/null
comparison=$(window_named "分解能の比較")
[[ -n "$comparison" ]] && xdotool key --window "$comparison" alt+s 2>/dev/null
save=$(window_named "この分解能で保存")
if [[ -z "$save" ]]; then
    fail "in a folder of ${#deep} characters Alt+S asked nothing"
else
    sleep 1
    xdotool key --window "$save" Return 2>/dev/null
    texts=$(texts_when QuorvelComparison 202 "deep-4.mid")
    result=$(awk -F '\t' '$1 == 202 { print $3 }' <<<"$texts")
    [[ "$result" == "deep-4.mid を分解能 4 で保存しました（動いたイベントはありません）" ]] ||
        fail "saving from a folder of ${#deep} characters, the comparison says: $result"
    saved=$(find "$work/songs" -name deep-4.mid)
    [[ "$saved" == "$deep/deep-4.mid" ]] || fail "deep-4.mid was written as: $saved"
fi
kill -0 "$app" 2>/dev/null || fail "the window ended while saving from a long folder; Wine says:
$(tail -n 60 "$work/deep-window.log")"
wineserver -k 2>/dev/null || true
wineserver -w

# The layout is in twips: 432 × 295 pixels at 96 dots per inch, half as
# large again at 144, with the same lines.
size_of() {
    local id
    id=$(window_named "Quorvel")
    xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ { print $2 }'
}
(cd "$work/songs" && exec wine "$program" song.mid) >/dev/null 2>&1 &
size=$(size_of)
[[ "$size" == "432x295" ]] || fail "at 96 dpi the window is $size"
wine "$reader" QuorvelWindow 10 --close >/dev/null 2>&1
wineserver -w
wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -w
(cd "$work/songs" && exec wine "$program" song.mid) >/dev/null 2>&1 &
size=$(size_of)
[[ "$size" == "648x443" ]] || fail "at 144 dpi the window is $size"
texts=$(texts_when QuorvelWindow 113 "計算中－1/1")
texts=$(texts_when QuorvelWindow 112 "最適分解能－96")
[[ "$(lines_of <<<"$texts" | tail -n 2)" == $'最適分解能－96÷24＝4\n計算中－1/1' ]] ||
    fail "at 144 dpi the window shows:
$texts"
# The comparison's arrows beside the typed resolution are as wide as a
# scroll bar at 144 dots per inch, at least half as wide again as the 16
# pixels they kept at any.
xdotool key --window "$(window_named "Quorvel")" ctrl+g 2>/dev/null
texts=$(texts_when QuorvelComparison 206.size "x")
arrows=$(awk -F '\t' '$1 == "206.size" { print $3 }' <<<"$texts")
[[ "${arrows%x*}" =~ ^[0-9]+$ ]] && ((${arrows%x*} >= 24)) || fail "at 144 dpi the arrows are $arrows pixels:
$texts"
wine "$reader" QuorvelComparison 10 --close >/dev/null 2>&1
wine "$reader" QuorvelWindow 10 --close >/dev/null 2>&1
wineserver -w
wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
exit "$failed"
