#!/usr/bin/env bash
# Checks that every #include of a project header names its path from the repository root and
# reaches only a folder that the including folder may use; that the headers of Qt's GUI and
# widget modules appear only in the folders that may draw or show windows; and that the CMake
# targets agree with the table: no target links a project library its folder may not use, and a
# folder's targets link (directly or through others) every layer its code includes.
#
# The table below is the one record of the layering: each folder with the folders directly below
# it. A folder may use itself and everything its entries may use, transitively. A file belongs to
# the nearest folder above it that the table names (base/core/tools is base/core); a file whose
# folders are all missing from the table fails. A folder's tests (<folder>/tests and below) may
# also use the tests folder itself and the shared test support of their top folder (data/test
# for data/) and of base (base/test), with everything those may use. A tests folder with a row of
# its own may reach further: data/schema/tests creates real databases through the SQLite engine.
#
# The CMake files read are those add_subdirectory reaches from the root. A target belongs to the
# folder of its code: a layer's library (cr_layer in cmake/CantorelliaLayers.cmake: DEPS are its
# public links, PRIVATE its private ones) to the folder of its CMakeLists.txt; its test
# executable (cr_layer_tests: the layer, base_test and LIBS) to <folder>/tests; any other target
# to the folder of its first source. Links to libraries the tree does not build are not checked.
#
# Usage: scripts/check-layers.sh [root]   (root: the tree to check; the repository by default)
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

# folder                 folders directly below it
read -r -d '' LAYERS <<'TABLE' || true
base/core
base/io                  base/core
base/synchronization     base/core base/io
base/types               base/synchronization
base/containers          base/types base/io
base/threading           base/containers
base/undo                base/containers
base/win                 base/types
base/files               base/threading base/win
base/system              base/files
base/debug               base/files
base/formats             base/files
base/libraries           base/formats base/system
base/i18n                base/libraries
graphics/bitmap          base/synchronization base/io
base/settings            base/formats graphics/bitmap
base/profile             base/i18n
base/ui                  base/core
base/test                base/profile base/settings
graphics/geometry        base/core
graphics/helpers         graphics/bitmap base/containers
graphics/polygons        graphics/geometry graphics/helpers
graphics/media           graphics/bitmap
graphics/svg             graphics/bitmap
graphics/canvas          graphics/bitmap
graphics/gdi             graphics/canvas graphics/helpers
data/core                base/debug
data/blobs               data/core base/settings
data/ids                 base/synchronization
data/archives            base/files base/profile data/ids data/access
data/archives/tests      data/archives data/models/tests
data/schema              data/core
data/engine              data/core base/i18n
data/models              data/engine
data/revisions           data/models
data/access              data/revisions data/schema
data/access/tests        data/access data/sqlite
data/sqlite              data/models data/schema
data/schema/tests        data/sqlite
data/models/tests        data/sqlite data/access
data/revisions/tests     data/revisions data/sqlite
data/scripture           data/access data/blobs
data/scripture/tests     data/scripture data/sqlite
data/search              data/access data/blobs
data/search/tests        data/search data/sqlite
data/support             data/access data/scripture data/blobs base/profile
data/support/tests       data/support data/sqlite
data/test                data/core base/test
ui/test                  base/test
ui/richedit              richtext/input
ui/kit                   base/ui base/threading graphics/svg shapes/fmx shapes/core graphics/bitmap
graphics/context         graphics/geometry graphics/bitmap graphics/media base/threading
graphics/gl              graphics/context graphics/helpers
graphics/context/tests   graphics/context
graphics/gl/tests        graphics/gl
data/profiles            data/access data/archives base/profile
data/profiles/tests      data/profiles data/sqlite
richtext/model           graphics/helpers
richtext/rtf             richtext/model
richtext/test            richtext/model base/test
richtext/effects         graphics/bitmap
richtext/builder         richtext/rtf
richtext/layout          richtext/model graphics/polygons
richtext/glyphs          richtext/model graphics/geometry
richtext/fuzz            richtext/rtf
richtext/fonts           base/profile
richtext/html            richtext/layout richtext/fonts
richtext/format          richtext/layout richtext/glyphs richtext/builder richtext/fonts
richtext/render          richtext/format richtext/effects graphics/canvas base/threading
richtext/song            richtext/rtf base/ui
richtext/input           richtext/format richtext/rtf base/undo base/settings
richtext/measure         richtext/format data/scripture
richtext/measure/tests   richtext/measure richtext/test
app                      base/system app/startup ui/kit richtext/input ui/richedit presentation/show base/core
app/startup              data/sqlite data/support base/profile richtext/fonts graphics/gl graphics/gdi render/core presentation/alerts presentation/tokens presentation/show richtext/render richtext/song base/ui shapes/drawingml shapes/fmx data/profiles richtext/measure ui/kit media/player
app/startup/tests        app/startup richtext/test
bench                    shapes/drawingml base/threading data/sqlite data/search data/revisions graphics/media richtext/rtf richtext/glyphs richtext/effects graphics/gl presentation/show richtext/format richtext/test render/core richtext/render media/player media/player/tests richtext/input ui/kit data/scripture/tests presentation/show/tests shapes/fmx powerpoint/ooxml powerpoint/readers
fuzz                     base/settings richtext/fuzz richtext/layout richtext/format data/archives shapes/drawingml shapes/fmx richtext/html graphics/svg data/blobs data/support data/sqlite base/profile base/libraries data/scripture powerpoint/ooxml powerpoint/readers data/search render/core richtext/song presentation/tokens ui/kit media/player
richtext/decl
presentation/tokens      data/profiles richtext/rtf base/containers
presentation/tokens/tests presentation/tokens data/sqlite
presentation/elements    presentation/tokens graphics/bitmap base/settings base/undo graphics/context data/models richtext/model richtext/builder richtext/decl base/core richtext/input richtext/render richtext/format graphics/polygons graphics/helpers
presentation/show        presentation/elements richtext/builder richtext/layout richtext/input richtext/format presentation/tokens graphics/context graphics/bitmap richtext/decl data/ids graphics/svg base/core base/undo richtext/song graphics/canvas
presentation/elements/tests presentation/elements graphics/context/tests graphics/gl/tests richtext/test
presentation/show/tests   presentation/show richtext/render graphics/context/tests richtext/test
presentation/alerts      presentation/show
render/core              presentation/show richtext/render data/support
render/core/tests        render/core graphics/context/tests graphics/gl/tests data/sqlite presentation/show/tests richtext/test
shapes/core              base/formats graphics/geometry
shapes/drawingml         shapes/core
shapes/transform         shapes/drawingml graphics/canvas
media/audio              base/threading
media/player             media/audio graphics/media base/profile graphics/context base/settings
shapes/svg               shapes/transform graphics/svg graphics/canvas shapes/drawingml
media/player/tests       media/player graphics/context/tests
shapes/fmx               shapes/svg graphics/canvas graphics/polygons
powerpoint/zip           base/core
powerpoint/ooxml         powerpoint/zip base/settings
powerpoint/readers       powerpoint/zip base/containers
powerpoint/test          powerpoint/zip base/test
TABLE

# Qt modules whose headers only some folders may include (each folder with everything below it).
# The header names are read from the installed modules; a header that Qt installs in several of
# them (QtWidgets/qaction.h forwards to QtGui) belongs to the first module listed here. The
# benchmarks sit at the top like the program: the output-window one makes an application object.
read -r -d '' QT_RULES <<'TABLE' || true
QtGui                    ui app graphics/gl graphics/gdi bench
QtWidgets                ui app graphics/gl bench
QtOpenGLWidgets          ui app graphics/gl bench
TABLE

declare -A below=()
while read -r folder deps; do
    [ -n "$folder" ] && below["$folder"]="$deps"
done <<<"$LAYERS"

# reach[F]: F and every folder F may use.
declare -A reach=()
reach_of() {
    local folder=$1 result="$1" dep
    for dep in ${below[$folder]}; do
        [ -n "${reach[$dep]:-}" ] || reach_of "$dep"
        result+=" ${reach[$dep]}"
    done
    reach["$folder"]=" $(tr ' ' '\n' <<<"$result" | sort -u | tr '\n' ' ')"
}
for folder in "${!below[@]}"; do
    [ -n "${reach[$folder]:-}" ] || reach_of "$folder"
done

# What the tests of a top folder may use besides their own folder's reach.
test_reach_of() {
    local top=${1%%/*} support
    test_reach="${reach[base/test]}"
    support="$top/test"
    if [ -n "${reach[$support]+set}" ]; then
        test_reach+="${reach[$support]}"
    fi
}

# The folder of the table that a folder belongs to ("" when none), whether it holds test code
# (is below a tests folder), and that tests folder. Remembered per folder.
declare -A owner_cache=()
owner_of() {
    local dir=$1
    if [ -n "${owner_cache[$dir]+set}" ]; then
        read -r owner is_test test_dir <<<"${owner_cache[$dir]}"
        [ "$owner" != - ] || owner=""
        return
    fi
    is_test=0
    test_dir=-
    if [[ "$dir" =~ ^(.*/tests)(/.*)?$ ]]; then
        test_dir=${BASH_REMATCH[1]}
        is_test=1
    fi
    owner=$dir
    while [ -z "${below[$owner]+set}" ]; do
        if [[ "$owner" != */* ]]; then
            owner=""
            break
        fi
        owner=${owner%/*}
    done
    owner_cache[$dir]="${owner:--} $is_test $test_dir"
}

# The folders a file may include from: its owner's reach, and for test code also its tests
# folder and the shared test support.
allowed_for() { # owner, is_test, test_dir
    allowed="${reach[$1]}"
    if [ "$2" = 1 ]; then
        test_reach_of "$1"
        allowed+=" $3 $test_reach"
    fi
}

failures=0
fail() {
    echo "$1" >&2
    failures=$((failures + 1))
}

cd "$root"

# ---- Qt's headers -------------------------------------------------------------------------------

qt_include=${CR_QT_INCLUDE:-}
if [ -z "$qt_include" ]; then
    for candidate in /usr/include/*/qt6 /usr/include/qt6; do
        if [ -d "$candidate/QtWidgets" ]; then
            qt_include=$candidate
            break
        fi
    done
fi
declare -A qt_module_of=() qt_allowed=()
while read -r module folders; do
    [ -n "$module" ] || continue
    qt_allowed[$module]=" $folders "
    if [ ! -d "$qt_include/$module" ]; then
        echo "check-layers: the headers of $module are not installed (looked in ${qt_include:-/usr/include/*/qt6});" \
             "scripts/install-deps.sh installs them" >&2
        exit 1
    fi
    while IFS= read -r header; do
        [ -n "${qt_module_of[$header]+set}" ] || qt_module_of[$header]=$module
    done < <(ls "$qt_include/$module")
    qt_module_of[$module]=$module
done <<<"$QT_RULES"

# The ruled Qt module of a system header ("" for any other header).
qt_module_for() {
    local header=$1 first=${1%%/*}
    if [[ "$header" == */* ]]; then
        qt_module=""
        [ -z "${qt_allowed[$first]+set}" ] || qt_module=$first
    else
        qt_module=${qt_module_of[$header]:-}
    fi
}

# Whether a file's folder is one of the folders, or below one.
in_folders() { # folder of the file, " folders "
    local f
    for f in $2; do
        [[ "$1" == "$f" || "$1" == "$f"/* ]] && return 0
    done
    return 1
}

# ---- the includes -------------------------------------------------------------------------------

mapfile -d '' files < <(find . -path ./build -prune -o -path ./.git -prune -o \
                             -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -printf '%P\0' | sort -z)
for file in "${files[@]}"; do
    dir=${file%/*}
    [ "$dir" != "$file" ] || dir=.
    owner_of "$dir"
    [ -n "$owner" ] || fail "$file: folder $dir is not in the layer table of scripts/check-layers.sh"
done

# file:line:"target" or file:line:<target>, for every include of every file.
includes=()
if [ "${#files[@]}" -gt 0 ]; then
    mapfile -t includes < <(printf '%s\0' "${files[@]}" |
        xargs -0 grep -H -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*("[^"]+"|<[^>]+>)' |
        sed -E 's/^([^:]+):([0-9]+):.*(["<][^">]+[">])$/\1:\2:\3/')
fi

# project_includes[file]: "line:header" of each project header it includes, for the CMake check.
declare -A project_includes=()
for entry in "${includes[@]}"; do
    file=${entry%%:*}
    rest=${entry#*:}
    line=${rest%%:*}
    quoted=${rest#*:}
    target=${quoted:1:-1}
    dir=${file%/*}
    [ "$dir" != "$file" ] || dir=.
    owner_of "$dir"
    [ -n "$owner" ] || continue
    if [ "${quoted:0:1}" = "<" ]; then
        qt_module_for "$target"
        if [ -n "$qt_module" ] && ! in_folders "$dir" "${qt_allowed[$qt_module]}"; then
            fail "$file:$line: #include <$target> is a $qt_module header, which only$(
                  sed -E 's/ +/, /g; s/^,//; s/, $//' <<<"${qt_allowed[$qt_module]}") may include"
        fi
        continue
    fi
    if [[ "$target" != */* ]]; then
        fail "$file:$line: #include \"$target\" does not name its path from the repository root"
        continue
    fi
    target_folder=${target%/*}
    allowed_for "$owner" "$is_test" "$test_dir"
    if [[ "$allowed" != *" $target_folder "* ]]; then
        fail "$file:$line: #include \"$target\" reaches $target_folder, which $owner may not use"
        continue
    fi
    project_includes[$file]+=" $line:$target"
done

# ---- the CMake targets --------------------------------------------------------------------------

# The commands of a CMake file, one a line: its name and its arguments, with comments dropped and
# calls that span lines joined.
cmake_commands() {
    sed -e 's/#.*$//' "$1" | tr '\n' ' ' |
        grep -o -E '[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\([^()]*\)' |
        sed -E 's/[[:space:]]*\(/ /; s/\)$//; s/[[:space:]]+/ /g'
}

declare -A target_cmake=() target_owner=() target_test=() target_links=() library_owner=()
# Records a target whose code lies in folder code_dir.
add_target() { # name, CMake file, code folder, is library
    owner_of "$3"
    target_cmake[$1]=$2
    target_owner[$1]=$owner
    target_test[$1]="$is_test $test_dir"
    [ "$4" = 0 ] || library_owner[$1]=$owner
}
add_links() { # target, libraries (CMake keywords among them are skipped)
    local target=$1 item
    shift
    for item in "$@"; do
        case $item in
        PUBLIC | PRIVATE | INTERFACE | DEPS | LIBS | LINK_PUBLIC | LINK_PRIVATE) ;;
        *) target_links[$target]+=" $item" ;;
        esac
    done
}
# The folder of a target's first source file below the CMake folder dir.
code_dir_of() { # dir, sources...
    local dir=$1 source
    shift
    for source in "$@"; do
        case $source in
        STATIC | SHARED | MODULE | OBJECT | INTERFACE | WIN32 | EXCLUDE_FROM_ALL) continue ;;
        esac
        if [[ "$source" == */* && "$source" != *'$'* ]]; then
            echo "$dir/${source%/*}"
            return
        fi
        break
    done
    echo "$dir"
}

cmake_dirs=(.)
for ((i = 0; i < ${#cmake_dirs[@]}; i++)); do
    dir=${cmake_dirs[$i]}
    cmake_file="$dir/CMakeLists.txt"
    [ -f "$cmake_file" ] || continue
    shown=${cmake_file#./}
    while read -r command name args; do
        read -r -a args <<<"$args"
        case $command in
        add_subdirectory)
            [[ "$name" == *'$'* ]] || cmake_dirs+=("${dir#./}/$name")
            [ "$dir" != . ] || cmake_dirs[-1]=$name ;;
        cr_layer)
            add_target "$name" "$shown" "${dir#./}" 1
            add_links "$name" "${args[@]}" ;;
        cr_layer_tests)
            add_target "${name}_tests" "$shown" "${dir#./}/tests" 0
            add_links "${name}_tests" "$name" base_test "${args[@]}" ;;
        add_library | add_executable)
            [[ " ${args[*]} " != *" IMPORTED "* && " ${args[*]} " != *" ALIAS "* ]] || continue
            add_target "$name" "$shown" "$(code_dir_of "${dir#./}" "${args[@]}")" \
                "$([ "$command" = add_library ] && echo 1 || echo 0)" ;;
        target_link_libraries)
            add_links "$name" "${args[@]}" ;;
        esac
    done < <(cmake_commands "$cmake_file")
done

# Every project library a target links must lie in a folder its own folder may use.
for target in "${!target_links[@]}"; do
    [ -n "${target_owner[$target]+set}" ] || continue
    t_owner=${target_owner[$target]}
    [ -n "$t_owner" ] || { fail "${target_cmake[$target]}: the code of $target lies in no folder of the layer table"; continue; }
    read -r t_is_test t_test_dir <<<"${target_test[$target]}"
    allowed_for "$t_owner" "$t_is_test" "$t_test_dir"
    for library in ${target_links[$target]}; do
        [ -n "${library_owner[$library]+set}" ] || continue
        l_owner=${library_owner[$library]}
        if [[ "$allowed" != *" $l_owner "* ]]; then
            fail "${target_cmake[$target]}: $target links $library ($l_owner), which $t_owner may not use"
        fi
    done
done

# closure[T]: the project libraries T links, directly or through others.
declare -A closure=()
closure_of() {
    local target=$1 result="" library
    closure[$target]=" " # a cycle ends here
    for library in ${target_links[$target]:-}; do
        [ -n "${library_owner[$library]+set}" ] || continue
        [ -n "${closure[$library]+set}" ] || closure_of "$library"
        result+=" $library ${closure[$library]}"
    done
    closure[$target]=" $result "
}
# linked[owner|is_test]: the folders whose libraries the targets of that code link, and
# their own folders.
declare -A linked=() targets_of=()
for target in "${!target_owner[@]}"; do
    t_owner=${target_owner[$target]}
    [ -n "$t_owner" ] || continue
    read -r t_is_test _ <<<"${target_test[$target]}"
    [ -n "${closure[$target]+set}" ] || closure_of "$target"
    key="$t_owner|$t_is_test"
    targets_of[$key]+=" $target"
    linked[$key]+=" $t_owner"
    for library in ${closure[$target]}; do
        linked[$key]+=" ${library_owner[$library]}"
    done
    linked[$key]+=" "
done

declare -A has_library=()
for library in "${!library_owner[@]}"; do
    [ -z "${library_owner[$library]}" ] || has_library[${library_owner[$library]}]=1
done

# Every layer a file includes from must be linked by the targets of the file's code.
for file in "${!project_includes[@]}"; do
    dir=${file%/*}
    owner_of "$dir"
    key="$owner|$is_test"
    [ -n "${linked[$key]+set}" ] || continue # code that no target builds (headers for tests)
    for item in ${project_includes[$file]}; do
        line=${item%%:*}
        header=${item#*:}
        owner_of "${header%/*}"
        [ -n "$owner" ] || continue
        included=$owner
        [ -n "${has_library[$included]+set}" ] || continue
        if [[ "${linked[$key]}" != *" $included "* ]]; then
            fail "$file:$line: #include \"$header\" reaches $included, which the CMake target(s)${targets_of[$key]} of its code do not link"
        fi
    done
done

if [ "$failures" -gt 0 ]; then
    echo "check-layers: $failures fault(s) in the layering" >&2
    exit 1
fi
echo "check-layers: every include and every CMake link keeps to the layering"
