#!/usr/bin/env bash
# The layering check passes on the tree, and fails, naming file and line, on a copy of the tree
# with an upward include, a bare include, or a file in a folder the table does not know.
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
check="$repo/scripts/check-layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
passed=0
expect_failure() { # name, expected text in the output
    local output
    if output=$(bash "$check" "$work/tree" 2>&1); then
        echo "FAIL $1: the check passed"
        failed=1
    elif ! grep -qF -- "$2" <<<"$output"; then
        echo "FAIL $1: output lacks '$2':"
        echo "$output"
        failed=1
    else
        echo "ok   $1"
        passed=$((passed + 1))
    fi
}
fresh_copy() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    tar -C "$repo" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/tree" -xf -
}
plant() { # file, line to insert after the first line
    sed -i "1a $2" "$work/tree/$1"
}

fresh_copy
if bash "$check" "$work/tree" >/dev/null; then
    echo "ok   the tree passes"
    passed=$((passed + 1))
else
    echo "FAIL the tree"
    failed=1
fi

plant base/core/KT.Str.cpp '#include "base/profile/CR.Profile.h"'
expect_failure "upward include" \
    'base/core/KT.Str.cpp:2: #include "base/profile/CR.Profile.h" reaches base/profile, which base/core may not use'

fresh_copy
plant base/threading/tests/KT.Thread.Tests.cpp '#include "data/core/KT.DataRow.h"'
expect_failure "upward include from tests" \
    'base/threading/tests/KT.Thread.Tests.cpp:2: #include "data/core/KT.DataRow.h" reaches data/core'

fresh_copy
plant data/core/KT.DataRow.cpp '#include "KT.Str.h"'
expect_failure "bare include" 'data/core/KT.DataRow.cpp:2: #include "KT.Str.h" does not name its path'

fresh_copy
mkdir -p "$work/tree/newlayer"
echo '#include "base/core/KT.Str.h"' >"$work/tree/newlayer/X.cpp"
expect_failure "unknown folder" 'newlayer/X.cpp: folder newlayer is not in the layer table'

[ "$failed" = 0 ] || { echo "check-layers test failed"; exit 1; }
echo "check-layers test: $passed cases passed"
