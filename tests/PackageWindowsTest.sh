#!/usr/bin/env bash
# Checks the zip tools/package-windows writes, as a Windows user gets it:
# exactly the programs, the README, the licence and the third-party list in
# one folder; each program with its icon, its version information and its
# manifest, at most about 2 MB; and, unzipped, the programs run (under Wine)
# on a sample file, the window read from outside by the tests' helper.
#   PackageWindowsTest.sh ZIP READ_WINDOW_TEXTS_EXE
set -euo pipefail
zip=$1
reader=$2
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(Quorvel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=quorvel-$version-windows-x64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "$*"
    failed=1
}

listed=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
expected="$name/ $name/LICENSE.txt $name/README.txt $name/THIRD-PARTY.txt $name/licences/ $name/licences/GPL-3.txt $name/licences/gcc-runtime.txt $name/licences/mingw-w64.txt $name/quorvel-check.exe $name/quorvel-rescale.exe $name/quorvel.exe "
[[ "$listed" == "$expected" ]] || fail "the zip holds: $listed"
unzip -q "$zip" -d "$work"
# The notice names only files the zip holds, and those hold the texts the
# licences ask for.
for named in $(grep -o 'licences/[A-Za-z0-9-]*\.txt\|LICENSE\.txt' "$work/$name/THIRD-PARTY.txt" | sort -u); do
    [[ -f "$work/$name/$named" ]] || fail "THIRD-PARTY.txt names $named, which the zip lacks"
done
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$work/$name/licences/gcc-runtime.txt" ||
    fail "the GCC runtime's exception is not shipped"
grep -q "ZPL-2.1" "$work/$name/licences/mingw-w64.txt" || fail "mingw-w64's licences are not shipped"
grep -q "GNU GENERAL PUBLIC LICENSE" "$work/$name/licences/GPL-3.txt" &&
    grep -q "Version 3, 29 June 2007" "$work/$name/licences/GPL-3.txt" ||
    fail "the GPL's text, which the GCC runtime's licence refers to, is not shipped"

for program in quorvel quorvel-check quorvel-rescale; do
    exe=$work/$name/$program.exe
    size=$(stat -c %s "$exe")
    ((size <= 2 * 1024 * 1024)) || fail "$program.exe is $size bytes"
    resources=$(wrestool -l "$exe")
    for type in group_icon version; do
        grep -q "type=$type" <<<"$resources" || fail "$program.exe has no $type resource"
    done
    manifest=$(wrestool -x --raw --type=24 "$exe" 2>/dev/null || true)
    for setting in '<longPathAware[^>]*>true<' '<activeCodePage[^>]*>UTF-8<' \
        '<dpiAwareness[^>]*>PerMonitorV2<' 'Microsoft.Windows.Common-Controls'; do
        grep -q "$setting" <<<"$manifest" || fail "$program.exe's manifest lacks $setting"
    done
    info=$(wrestool -x --raw --type=16 "$exe" | iconv -f UTF-16LE -t UTF-8 -c 2>/dev/null | tr -d "\0" || true)
    for value in "ProductName" "Quorvel" "ProductVersion" "$version" "$program.exe"; do
        grep -qF "$value" <<<"$info" || fail "$program.exe's version information lacks $value"
    done
done
grep -q $'\r$' "$work/$name/README.txt" || fail "README.txt does not end its lines in CR LF"
grep -q "Quorvel $version for Windows" "$work/$name/README.txt" || fail "README.txt names no version"

# Unzipped, the programs run where they are.
"$root/tools/make-sample-midi" "$work/song.mid"
line=$(wine "$work/$name/quorvel-check.exe" 'Z:'"$work/song.mid" 2>/dev/null | tr -d '\r')
[[ "$line" == *"分解能－480  最適分解能－480÷120＝4" ]] || fail "quorvel-check.exe says: $line"
# The window is a GUI program: no console flashes when it is double-clicked.
subsystem=$(x86_64-w64-mingw32-objdump -p "$work/$name/quorvel.exe" | awk '$1 == "Subsystem" { print $2 }')
[[ "$subsystem" == "00000002" ]] || fail "quorvel.exe's subsystem is $subsystem, not the GUI's"
bash "$root/tests/windows/WindowTest.sh" "$work/$name/quorvel.exe" "$reader" ||
    fail "the unzipped quorvel.exe failed the window test"
exit "$failed"
