#!/bin/bash
# The deletion-road guard (no-other-remover.sh) run on a small build made
# here: one object per spelling of a removing call, compiled with the real
# compiler and Qt's headers. Every spelling is caught, whatever the source
# looks like; what the allow-list grants passes, and nothing more.
set -u
guard="${1:?usage: no-other-remover-catches.sh GUARD CXX}"
cxx="${2:?usage: no-other-remover-catches.sh GUARD CXX}"
if ! command -v nm >/dev/null || ! qt=$(pkg-config --cflags Qt6Core 2>/dev/null); then
    echo "needs nm, pkg-config and Qt6Core's headers"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source_dir="$work/source"
build_dir="$work/build"
mkdir -p "$source_dir/src/x/Unity" "$build_dir/src/x/CMakeFiles/t.dir/Unity"

# name|body of `int spelling()`; each must be caught.
caught=(
    'unlink|return ::unlink("x");'
    'unlinkat|return unlinkat(AT_FDCWD, "x", 0);'
    'rmdir|return rmdir("x");'
    'rename|return std::rename("a", "b");'
    'renameat|return renameat(AT_FDCWD, "a", AT_FDCWD, "b");'
    'renameat2|return renameat2(AT_FDCWD, "a", AT_FDCWD, "b", RENAME_NOREPLACE);'
    'c_remove|return std::remove("x");'
    'filesystem_remove|return std::filesystem::remove("x");'
    'filesystem_remove_error_code|std::error_code e; return std::filesystem::remove("x", e);'
    'filesystem_remove_all|return int(std::filesystem::remove_all("x"));'
    'qfile_remove|return QFile::remove(QStringLiteral("x"));'
    'qfile_remove_member|QFile f(QStringLiteral("x")); return f.remove();'
    'qfile_move_to_trash|return QFile::moveToTrash(QStringLiteral("x"));'
    'qdir_member_on_next_line|QDir d(QStringLiteral("/tmp"));
    return d
        .remove(QStringLiteral("x"));'
    'qdir_remove_recursively|QDir d(QStringLiteral("x")); return d.removeRecursively();'
    'qdir_rmdir|return QDir().rmdir(QStringLiteral("x"));'
    'qdir_rmpath|return QDir().rmpath(QStringLiteral("x"));'
    'syscall_unlinkat|return int(syscall(SYS_unlinkat, AT_FDCWD, "x", 0));'
    # Listed, but for other calls or numbers than these.
    'listed_for_another_call|return rmdir("x");'
    'listed_for_another_number|syscall(SYS_openat2, 0, "x", nullptr, 0); return int(syscall(SYS_unlinkat, AT_FDCWD, "x", 0));'
    'listed_with_a_number_in_a_variable|const long n = SYS_unlinkat; return int(syscall(n, AT_FDCWD, "x", 0));'
)
# What passes: a file that removes nothing, and what the list grants.
passing=(
    'plain|return int(std::strlen("x"));'
    'listed|return ::unlink("x");'
    'listed_syscall|return int(syscall(SYS_openat2, 0, "x", nullptr, 0));'
)
cat >"$source_dir/src/own-removals.txt" <<'EOF'
# file|call|why
src/x/listed.cpp|unlink|its own file
src/x/listed_for_another_call.cpp|unlink|its own file
src/x/listed_syscall.cpp|syscall(SYS_openat2)|opens without links
src/x/listed_for_another_number.cpp|syscall(SYS_openat2)|opens without links
src/x/listed_with_a_number_in_a_variable.cpp|syscall(SYS_openat2)|opens without links
src/x/batched.cpp|unlink|its own file, but compiled in a batch
EOF

header='#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>'
# Qt's headers only where a case needs them: they cost most of the compile.
qt_header='#include <QDir>
#include <QFile>'
commands="$build_dir/compile_commands.json"
echo '[' >"$commands"
first=1
add() { # source object
    ((first)) || echo ',' >>"$commands"
    first=0
    printf '{"directory": "%s", "command": "c++ -c -o %s %s", "file": "%s"}\n' "$build_dir" "$2" "$1" "$1" >>"$commands"
}
for entry in "${caught[@]}" "${passing[@]}"; do
    name=${entry%%|*}
    [[ $name == q* ]] && printf '%s\n' "$qt_header" >"$source_dir/src/x/$name.cpp" || : >"$source_dir/src/x/$name.cpp"
    printf '%s\nint spelling()\n{\n    %s\n}\n' "$header" "${entry#*|}" >>"$source_dir/src/x/$name.cpp"
    add "$source_dir/src/x/$name.cpp" "src/x/CMakeFiles/t.dir/$name.cpp.o"
done
# A listed file compiled in a unity batch: the batch's objects answer for
# all its files, so nothing there is granted.
printf '%s\nint spelling()\n{\n    %s\n}\n' "$header" 'return ::unlink("x");' >"$source_dir/src/x/batched.cpp"
printf '#include "%s"\n' "$source_dir/src/x/batched.cpp" >"$source_dir/src/x/Unity/unity_0_cxx.cxx"
add "$source_dir/src/x/Unity/unity_0_cxx.cxx" "src/x/CMakeFiles/t.dir/Unity/unity_0_cxx.cxx.o"
echo ']' >>"$commands"

# Four at a time: the machine is shared.
failed=0
{
    for entry in "${caught[@]}" "${passing[@]}"; do
        name=${entry%%|*}
        printf '%s\n%s\n' "$build_dir/src/x/CMakeFiles/t.dir/$name.cpp.o" "$source_dir/src/x/$name.cpp"
    done
    printf '%s\n%s\n' "$build_dir/src/x/CMakeFiles/t.dir/Unity/unity_0_cxx.cxx.o" "$source_dir/src/x/Unity/unity_0_cxx.cxx"
} | xargs -d '\n' -n 2 -P 4 "$cxx" -std=c++20 -fPIC $qt -x c++ -c -o || failed=1
if ((failed)); then
    echo "FAIL: a case did not compile"
    exit 1
fi

report=$(bash "$guard" "$source_dir" "$build_dir")
status=$?
echo "$report"
if ((status == 0)); then
    echo "FAIL: the guard passed a build holding removals"
    failed=1
fi
for entry in "${caught[@]}"; do
    name=${entry%%|*}
    if ! grep -q "src/x/$name\.cpp\$" <<<"$report"; then
        echo "FAIL: not caught: $name"
        failed=1
    fi
done
if ! grep -q "batch of: src/x/batched.cpp" <<<"$report"; then
    echo "FAIL: not caught: a listed file compiled in a batch"
    failed=1
fi
for entry in "${passing[@]}"; do
    name=${entry%%|*}
    if grep -q "src/x/$name\.cpp\$" <<<"$report"; then
        echo "FAIL: refused though granted: $name"
        failed=1
    fi
done
exit $failed
