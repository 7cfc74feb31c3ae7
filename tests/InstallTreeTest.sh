#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a
# shell find there: the programs, the menu entry, the icon, the metadata (the
# two validators pass), the manual pages (they render), the bash completions
# (they complete), the copyright file and the changelog, the Python module.
#   InstallTreeTest.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
completing=$(mktemp -d)
trap 'rm -rf "$prefix" "$completing"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
expect_file() {
    [[ -f "$prefix/$1" ]] || { echo "missing: $1"; failed=1; }
}
expect_file bin/quorvel
expect_file bin/quorvel-check
expect_file bin/quorvel-rescale
expect_file share/applications/org.quorvel.Quorvel.desktop
expect_file share/icons/hicolor/scalable/apps/org.quorvel.Quorvel.svg
expect_file share/metainfo/org.quorvel.Quorvel.metainfo.xml
expect_file share/man/man1/quorvel-check.1.gz
expect_file share/man/man1/quorvel-rescale.1.gz
expect_file share/man/man1/quorvel.1.gz
expect_file share/bash-completion/completions/quorvel-check
expect_file share/bash-completion/completions/quorvel-rescale
# The Python module where Debian's python3 finds it, when it is built.
if [[ -d "$build/python/quorvel" ]]; then
    expect_file lib/python3/dist-packages/quorvel/__init__.py
    expect_file lib/python3/dist-packages/quorvel/__init__.pyi
    (cd "$prefix" && ls lib/python3/dist-packages/quorvel/_quorvel.*.so >/dev/null) ||
        { echo "missing: the Python module's compiled half"; failed=1; }
fi
expect_file share/doc/quorvel/copyright
expect_file share/doc/quorvel/changelog.gz
# Nothing of the tests, the fuzzers or the build's helpers.
unexpected=$(cd "$prefix" && find . -type f | grep -Ev '^\./(bin/quorvel(-check|-rescale)?|share/(applications|icons|metainfo|man|bash-completion/completions|doc/quorvel)/.*|lib/python3/dist-packages/quorvel/(__init__\.pyi?|py\.typed|_quorvel\..*\.so))$' || true)
[[ -z "$unexpected" ]] || { echo "unexpected: $unexpected"; failed=1; }

desktop-file-validate "$prefix/share/applications/org.quorvel.Quorvel.desktop" || failed=1
# The completions offer the options and the MIDI files of a folder.
completion_of() {
    local command=$1 line=$2
    bash -c "source '$prefix/share/bash-completion/completions/$command'
        cd '$completing' && COMP_WORDS=($line) && COMP_CWORD=\$((\${#COMP_WORDS[@]} - 1)) &&
        _${command//-/_} && printf '%s\n' \"\${COMPREPLY[@]}\"" | sort | tr '\n' ' '
}
mkdir -p "$completing/sub"
touch "$completing/"{a.mid,b.MIDI,c.kar,notes.txt}
[[ "$(completion_of quorvel-check "quorvel-check --tr")" == "--tracks " ]] ||
    { echo "quorvel-check --tr completes to: $(completion_of quorvel-check "quorvel-check --tr")"; failed=1; }
[[ "$(completion_of quorvel-check "quorvel-check ''")" == "a.mid b.MIDI c.kar sub " ]] ||
    { echo "quorvel-check completes files to: $(completion_of quorvel-check "quorvel-check ''")"; failed=1; }
[[ "$(completion_of quorvel-rescale "quorvel-rescale --only p")" == "pedal pitch-bend " ]] ||
    { echo "--only p completes to: $(completion_of quorvel-rescale "quorvel-rescale --only p")"; failed=1; }
# The licence it states is the project's own.
grep -q '<project_license>MIT</project_license>' \
    "$prefix/share/metainfo/org.quorvel.Quorvel.metainfo.xml" ||
    { echo "the AppStream data states another licence than MIT"; failed=1; }
appstreamcli validate --no-net "$prefix/share/metainfo/org.quorvel.Quorvel.metainfo.xml" \
    >/dev/null || { appstreamcli validate --no-net "$prefix/share/metainfo/"*.xml; failed=1; }
grep -qx 'Exec=quorvel %f' "$prefix/share/applications/org.quorvel.Quorvel.desktop" || {
    echo "the menu entry does not open files"
    failed=1
}

# The pages render, with every option of --help.
for program in quorvel-check quorvel-rescale; do
    page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/$program.1.gz" 2>&1)
    for option in $("$prefix/bin/$program" --help | grep -oE '^  --[a-z]+'); do
        grep -q -- "$option" <<<"$page" || { echo "$program.1 lacks $option"; failed=1; }
    done
    # The sections a reader looks for, in the order they look.
    sections=$(grep -E '^[A-Z][A-Z ]+$' <<<"$page" | tr '\n' ',')
    [[ "$sections" == "NAME,SYNOPSIS,DESCRIPTION,OPTIONS,OUTPUT,EXIT STATUS,EXAMPLES,SEE ALSO," ]] ||
        { echo "$program.1 has the sections $sections"; failed=1; }
    # Every form of --help's usage stands under SYNOPSIS, none under DESCRIPTION.
    synopsis=$(sed -n '/^SYNOPSIS/,/^DESCRIPTION/p' <<<"$page")
    forms=$("$prefix/bin/$program" --help | sed -n '/^usage:/,/^[^ u]/p' | grep -cE "^(usage: |       )$program ")
    [[ $(grep -cE "^       $program " <<<"$synopsis") -eq $forms ]] ||
        { echo "$program.1's synopsis lacks some of its $forms forms: $synopsis"; failed=1; }
done

page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/quorvel.1.gz" 2>&1)
grep -q '^SYNOPSIS' <<<"$page" || { echo "quorvel.1 does not render: $page"; failed=1; }
# The changelog's entry is the version the programs give.
version=$("$prefix/bin/quorvel-check" --version | cut -d' ' -f2)
zcat "$prefix/share/doc/quorvel/changelog.gz" | head -n 1 | grep -q "^quorvel ($version) " || {
    echo "the changelog does not start at $version"
    failed=1
}

# The installed programs run from where they were installed.
"$prefix/bin/quorvel-check" --version | grep -qx "quorvel-check [0-9.]*" || failed=1
exit "$failed"
