#!/usr/bin/env bash
# The component list against what is shipped. The Debian package's tree, as `cmake --install` lays it
# out (its install step runs the check and writes the bill of materials), passes; a file no component
# covers, a component taken out of the list, a licence text missing, and a component the copyright
# does not name each fail, naming the fault. Then the same for a Windows folder made here.
#   components_test.sh BUILD_FOLDER
set -uo pipefail
build=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
components=$root/packaging/components
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
pass() { echo "ok   $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }

# The check fails and its output names `expected`.
fails_naming() { # name, expected text, then the check's arguments
    local name=$1 expected=$2
    shift 2
    if python3 "$components" check "$@" >"$work/out" 2>&1; then
        fail "$name: the check passed"
    elif grep -qF -- "$expected" "$work/out"; then
        pass "$name"
    else
        fail "$name: the check did not name $expected"
        sed 's/^/     /' "$work/out"
    fi
}

# --- The Debian package's tree ------------------------------------------------------------------
tree=$work/deb
if DESTDIR=$tree cmake --install "$build" --prefix /usr --strip >"$work/install.log" 2>&1; then
    pass "the package's tree installs, checked against the list"
else
    fail "the package's tree installs, checked against the list"
    sed 's/^/     /' "$work/install.log"
fi
list=$build/components.tsv
if python3 "$components" check linux "$list" "$tree" >"$work/out" 2>&1; then
    pass "every file of the package belongs to a listed component"
else
    fail "every file of the package belongs to a listed component"
    sed 's/^/     /' "$work/out"
fi

bom=$tree/usr/share/doc/savo-vodariz/savo-vodariz.spdx.json
bom_holds_the_list() {
    python3 - "$bom" "$list" "$tree" <<'PY'
import json, os, sys
document = json.load(open(sys.argv[1], encoding="utf-8"))
assert document["spdxVersion"] == "SPDX-2.3", document["spdxVersion"]
versions = {p["name"]: (p["versionInfo"], p["licenseDeclared"]) for p in document["packages"]}
for line in open(sys.argv[2], encoding="utf-8"):
    fields = line.rstrip("\n").split("\t")
    name = "savo-vodariz" if fields[4] == "SAVO-VODARIZ" else fields[1]
    assert versions.get(name) == (fields[3], fields[2]), (name, versions.get(name), fields)
described = {f["fileName"][2:] for f in document["files"]}
for folder, dirs, files in os.walk(sys.argv[3]):
    for entry in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
        path = os.path.relpath(os.path.join(folder, entry), sys.argv[3])
        assert path in described or path.endswith(".spdx.json"), path
PY
}
if [ -f "$bom" ] && bom_holds_the_list >"$work/out" 2>&1; then
    pass "the bill of materials (SPDX 2.3) holds every component's version and licence, and every file"
else
    fail "the bill of materials (SPDX 2.3) holds every component's version and licence, and every file"
    sed 's/^/     /' "$work/out"
fi

private=$(cd "$tree" && ls -d usr/lib/*/savo-vodariz)
touch "$tree/$private/stray.so.1"
fails_naming "a file no component covers" "$private/stray.so.1: shipped, but no component" linux "$list" "$tree"
rm "$tree/$private/stray.so.1"

grep -v '^noto-sans	' "$list" >"$work/without-noto.tsv"
fails_naming "a component taken out of the list" "usr/share/savo-vodariz/assets/fonts/NotoSans-Regular.ttf: shipped" \
    linux "$work/without-noto.tsv" "$tree"

awk -F'\t' 'BEGIN { OFS = "\t" } $1 == "zlib" { $6 = "/usr/share/doc/no-such-package/copyright" } { print }' \
    "$list" >"$work/text-missing.tsv"
fails_naming "a listed component without its licence text" "zlib: its licence text /usr/share/doc/no-such-package/copyright is missing" \
    linux "$work/text-missing.tsv" "$tree"

copyright=$tree/usr/share/doc/savo-vodariz/copyright
cp "$copyright" "$work/copyright"
sed -i 's/QCoro/Q-Coro/g' "$copyright"
fails_naming "a component compiled in that the copyright does not name" "qcoro: usr/share/doc/savo-vodariz/copyright does not name QCoro" \
    linux "$list" "$tree"
cp "$work/copyright" "$copyright"

# --- A Windows folder -----------------------------------------------------------------------------
stage=$work/stage
mkdir -p "$stage/platforms" "$stage/data" "$stage/licences"
touch "$stage/savo_vodariz.exe" "$stage/data/app.so" "$stage/Qt6Core.dll" "$stage/platforms/qwindows.dll"
echo "texte" >"$stage/licences/savo-vodariz.txt"
echo "texte" >"$stage/licences/qt.txt"
printf '%s\n' \
    $'savo-vodariz\tSAVO-VODARIZ\tLicenseRef-SAVO-VODARIZ\t1.0.1+4\tSAVO-VODARIZ\t/own\tsavo_vodariz.exe data/app.so licences/*' \
    $'qt\tQt (qtbase)\tLGPL-3.0-only\t6.4.2\tDebian source package qt6-base, built for Windows\t/qt\tQt6*.dll platforms/*.dll' \
    >"$work/windows.tsv"
if python3 "$components" check windows "$work/windows.tsv" "$stage" >"$work/out" 2>&1; then
    pass "a complete Windows folder passes"
else
    fail "a complete Windows folder passes"
    sed 's/^/     /' "$work/out"
fi
touch "$stage/zlib1.dll"
fails_naming "Windows: a file no component covers" "zlib1.dll: shipped, but no component" windows "$work/windows.tsv" "$stage"
rm "$stage/zlib1.dll"
rm "$stage/licences/qt.txt"
fails_naming "Windows: a component without licences/<id>.txt" "qt: no licence text shipped (licences/qt.txt)" \
    windows "$work/windows.tsv" "$stage"
echo "texte" >"$stage/licences/qt.txt"
echo "texte" >"$stage/licences/gone.txt"
fails_naming "Windows: the text of a component no longer listed" "licences/gone.txt: the licence text of no listed component" \
    windows "$work/windows.tsv" "$stage"
rm "$stage/licences/gone.txt"
rm "$stage/platforms/qwindows.dll"
fails_naming "Windows: a listed file that is not shipped" "qt: no shipped file matches platforms/*.dll" \
    windows "$work/windows.tsv" "$stage"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
