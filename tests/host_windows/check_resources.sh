#!/usr/bin/env bash
# Checks what the built savo_vodariz.exe carries and imports, read from the file itself with
# icoutils (wrestool, icotool) and binutils: icon group 101, the version block, the manifest, the
# subsystem, and that only system libraries, the engine and the plug-in are imported.
#
#   check_resources.sh path/to/savo_vodariz.exe path/to/bin
set -uo pipefail

exe=$1
bin=$2
objdump=x86_64-w64-mingw32-objdump
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
check() { # name, then the command that must succeed
    local name=$1
    shift
    if "$@" >"$work/detail" 2>&1; then
        echo "PASS $name"
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        sed 's/^/    /' "$work/detail"
        failed=$((failed + 1))
    fi
}

same() { # expected, actual
    if [ "$1" = "$2" ]; then
        return 0
    fi
    echo "expected:"
    echo "$1"
    echo "got:"
    echo "$2"
    return 1
}

# --- icon group 101 ---
icon_sizes() {
    wrestool -x --type=group_icon --name=101 "$exe" -o "$work/app.ico" || return 1
    same "16x16 4 bits
16x16 8 bits
16x16 32 bits
32x32 4 bits
32x32 8 bits
32x32 32 bits
48x48 4 bits
48x48 8 bits
48x48 32 bits
256x256 32 bits" "$(icotool -l "$work/app.ico" | sed -E 's/.*--width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+).*/\1x\2 \3 bits/')"
}

# Exactly one image is stored as PNG, and it is the 256-pixel one.
icon_png() {
    local png=() name
    for name in $(wrestool -l --type=icon "$exe" | sed -E 's/.*--name=([0-9]+).*/\1/'); do
        if [ "$(wrestool -x --raw --type=icon --name="$name" "$exe" | head -c 8 | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; then
            png+=("$name")
        fi
    done
    [ "${#png[@]}" -eq 1 ] || { echo "PNG images: ${png[*]:-none}"; return 1; }
    # Width and height from the PNG header.
    same "256 256" "$(wrestool -x --raw --type=icon --name="${png[0]}" "$exe" | head -c 24 | tail -c 8 |
        od -An -tu1 | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')"
}

# --- version block ---
# Lists the version block as "name=value" lines: the fixed numeric versions, then each string.
version_entries() {
    wrestool -x --raw --type=version "$exe" | perl -e '
        local $/; my $data = <STDIN>;
        binmode(STDOUT, ":utf8");
        sub node {
            my ($offset, $path) = @_;
            my ($length, $value_length, $type) = unpack("v3", substr($data, $offset, 6));
            my $key_start = $offset + 6; my $key_end = $key_start;
            $key_end += 2 while substr($data, $key_end, 2) ne "\0\0";
            my $key = pack("U*", unpack("v*", substr($data, $key_start, $key_end - $key_start)));
            my $value = ($key_end + 2 + 3) & ~3;
            my $name = $path eq "" ? $key : "$path/$key";
            my $children = $value;
            if ($key eq "VS_VERSION_INFO") {
                my @fixed = unpack("V13", substr($data, $value, 52));
                printf("FixedFileVersion=%d.%d.%d.%d\n", $fixed[2] >> 16, $fixed[2] & 0xffff, $fixed[3] >> 16, $fixed[3] & 0xffff);
                printf("FixedProductVersion=%d.%d.%d.%d\n", $fixed[4] >> 16, $fixed[4] & 0xffff, $fixed[5] >> 16, $fixed[5] & 0xffff);
                $children = ($value + $value_length + 3) & ~3;
            } elsif ($type == 1 && $value_length > 0) {
                my @units = unpack("v*", substr($data, $value, 2 * $value_length));
                pop @units while @units && $units[-1] == 0;
                print "$key=", pack("U*", @units), "\n";
                $children = ($value + 2 * $value_length + 3) & ~3;
            } elsif ($type == 0 && $value_length > 0) {
                $children = ($value + $value_length + 3) & ~3;
            }
            my $end = $offset + $length;
            while ($children + 6 <= $end) {
                my $child_length = unpack("v", substr($data, $children, 2));
                last if $child_length == 0;
                node($children, $name);
                $children = ($children + $child_length + 3) & ~3;
            }
        }
        node(0, "");'
}

version_block() {
    same "FixedFileVersion=1.0.1.4
FixedProductVersion=1.0.1.4
FileDescription=savo_vodariz
FileVersion=1.0.1+4
InternalName=savo_vodariz
OriginalFilename=savo_vodariz.exe
ProductName=savo_vodariz
ProductVersion=1.0.1+4" "$(version_entries | grep -E '^(Fixed[A-Za-z]+|FileDescription|FileVersion|InternalName|OriginalFilename|ProductName|ProductVersion)=')"
}

# --- manifest ---
manifest() {
    [ "$(wrestool -l --type=24 "$exe" | wc -l)" -eq 1 ] || { echo "not exactly one manifest"; return 1; }
    wrestool -x --raw --type=24 --name=1 "$exe" >"$work/manifest.xml" || return 1
    local missing=0 pattern
    for pattern in \
        '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' \
        '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>' \
        '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'; do
        grep -qF "$pattern" "$work/manifest.xml" || { echo "missing: $pattern"; missing=1; }
    done
    [ "$(grep -c '<supportedOS' "$work/manifest.xml")" -eq 1 ] || { echo "not exactly one supportedOS entry"; missing=1; }
    return $missing
}

# --- program kind and imports ---
gui_program() {
    local headers
    headers=$("$objdump" -p "$exe")
    grep -qE 'Magic[[:space:]]+020b' <<<"$headers" || { echo "not a 64-bit program"; return 1; }
    grep -qE 'Subsystem[[:space:]]+00000002' <<<"$headers" || { echo "not a Windows GUI program"; return 1; }
}

imports_of() {
    "$objdump" -p "$1" | sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p' | tr 'A-Z' 'a-z' | sort
}

# Beyond the engine and the plug-in, only libraries that every Windows has: no compiler runtime.
only_system_imports() {
    local file library bad=0
    for file in "$exe" "$bin/url_launcher_plugin.dll"; do
        for library in $(imports_of "$file"); do
            case $library in
                kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | dwmapi.dll | msvcrt.dll | \
                    sv_engine.dll | url_launcher_plugin.dll) ;;
                *) echo "$(basename "$file") imports $library"; bad=1 ;;
            esac
        done
    done
    return $bad
}

binds_engine_and_plugin() {
    local imports
    imports=$(imports_of "$exe")
    grep -qx sv_engine.dll <<<"$imports" && grep -qx url_launcher_plugin.dll <<<"$imports" ||
        { echo "imports: $imports"; return 1; }
}

check "icon 101 holds 16, 32 and 48 pixels at 4, 8 and 32 bits and 256 pixels" icon_sizes
check "icon 101 stores its 256-pixel image as PNG" icon_png
check "version block 1.0.1+4 names savo_vodariz" version_block
check "manifest: asInvoker, PerMonitorV2, Windows 10" manifest
check "64-bit Windows GUI program" gui_program
check "imports the engine and the plug-in through the import table" binds_engine_and_plugin
check "imports no compiler runtime library" only_system_imports

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
