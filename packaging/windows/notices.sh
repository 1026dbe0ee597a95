#!/usr/bin/env bash
# The notices of the libraries that the mingw-w64 build links statically
# into verantis.exe, from the copyright files of Debian's packages it is
# built with: the mingw-w64 runtime (its start-up code and C functions) and
# winpthreads (the threads under std::thread), and GCC's libgcc and
# libstdc++, under the GCC Runtime Library Exception. Written to standard
# output, the same for the same packages.
#   notices.sh
set -euo pipefail

copyright() {
    local file
    file=$(dpkg -L "$1" | grep -x "/usr/share/doc/$1/copyright") || {
        echo "notices.sh: no copyright file of $1 (is it installed?)" >&2
        exit 1
    }
    echo "$file"
}
mingw=$(copyright mingw-w64-x86-64-dev)
gcc=$(copyright gcc-mingw-w64-base)

cat <<'TEXT'
Notices of the libraries in verantis.exe

verantis.exe is built with mingw-w64's GCC, which links parts of these
libraries into it: the mingw-w64 runtime and its winpthreads library, under
the licences below, and GCC's libgcc and libstdc++, under the GNU General
Public License version 3 with the GCC Runtime Library Exception below,
which allows a program built with GCC to be given under terms of its own.
verantis itself is under the MIT licence in LICENSE.txt.


== The mingw-w64 runtime and winpthreads

TEXT
# The paragraphs of Debian's copyright format that cover the runtime and
# winpthreads (not the headers, the tools or winpthreads' tests), then the
# texts of the licences they name.
awk '
    BEGIN { RS = ""; ORS = "\n\n" }
    {
        files = ""; license = ""
        lines = split($0, line, "\n")
        for (i = 1; i <= lines; i++) {
            if (line[i] ~ /^Files:/) files = substr(line[i], 8)
            if (line[i] ~ /^License:/) license = substr(line[i], 10)
        }
    }
    files == "" && license != "" { text[license] = $0; order[++licenses] = license; next }
    files == "*" || files ~ /^mingw-w64-crt\// ||
    (files ~ /^mingw-w64-libraries\/winpthreads\// && files !~ /tests_pthread/) {
        print
        count = split(license, named, / and /)
        for (i = 1; i <= count; i++) wanted[named[i]] = 1
    }
    END { for (i = 1; i <= licenses; i++) if (order[i] in wanted) print text[order[i]] }
' "$mingw"
printf '\n== GCC Runtime Library Exception\n\n'
awk '
    BEGIN { RS = ""; ORS = "\n\n" }
    /^GCC RUNTIME LIBRARY EXCEPTION/ { found = 1 }
    found { print }
    found && /^The availability of this Exception/ { exit }
' "$gcc"
