#!/bin/bash
# The deletion-road guard (no-other-remover.sh) run on a small build made
# here: one object per spelling of a removing call, compiled with the real
# compiler and Qt's headers. Every spelling is caught, whatever the source
# looks like; what the allow-list grants passes, and nothing more.
set -u
guard="${1:?usage: no-other-remover-catches.sh GUARD CXX}"
cxx="${2:?usage: no-other-remover-catches.sh GUARD CXX}"
if ! command -v nm >/dev/null || ! qt=$(pkg-config --cflags Qt6Core Qt6Network Qt6Gui 2>/dev/null); then
    echo "needs nm, pkg-config and the headers of Qt6Core, Qt6Network and Qt6Gui"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source_dir="$work/source"
build_dir="$work/build"
mkdir -p "$source_dir/src/x/Unity" "$build_dir/src/x/CMakeFiles/t.dir/Unity"

# name|call|body of `int spelling()`; each must be caught, named by the
# call (as the guard tells it) in the line for its file.
caught=(
    'unlink|unlink|return ::unlink("x");'
    'unlinkat|unlinkat|return unlinkat(AT_FDCWD, "x", 0);'
    'rmdir|rmdir|return rmdir("x");'
    'rename|rename|return std::rename("a", "b");'
    'renameat|renameat|return renameat(AT_FDCWD, "a", AT_FDCWD, "b");'
    'renameat2|renameat2|return renameat2(AT_FDCWD, "a", AT_FDCWD, "b", RENAME_NOREPLACE);'
    'renameat2_exchange|renameat2|return renameat2(AT_FDCWD, "a", AT_FDCWD, "b", RENAME_EXCHANGE);'
    'c_remove|remove|return std::remove("x");'
    'truncate|truncate|return truncate("x", 0);'
    'filesystem_remove|std::filesystem::remove|return std::filesystem::remove("x");'
    'filesystem_remove_error_code|std::filesystem::remove|std::error_code e; return std::filesystem::remove("x", e);'
    'filesystem_remove_all|std::filesystem::remove_all|return int(std::filesystem::remove_all("x"));'
    'filesystem_rename|std::filesystem::rename|std::filesystem::rename("a", "b"); return 0;'
    'filesystem_copy_file|std::filesystem::copy_file|return std::filesystem::copy_file("a", "b", std::filesystem::copy_options::overwrite_existing);'
    'filesystem_copy|std::filesystem::copy|std::filesystem::copy("a", "b", std::filesystem::copy_options::overwrite_existing); return 0;'
    'filesystem_resize_file|std::filesystem::resize_file|std::filesystem::resize_file("x", 0); return 0;'
    'qfile_remove|QFile::remove|return QFile::remove(QStringLiteral("x"));'
    'qfile_remove_member|QFile::remove|QFile f(QStringLiteral("x")); return f.remove();'
    'qfile_rename|QFile::rename|return QFile::rename(QStringLiteral("a"), QStringLiteral("b"));'
    'qfile_move_to_trash|QFile::moveToTrash|return QFile::moveToTrash(QStringLiteral("x"));'
    'qfile_resize_by_name|QFile::resize|return QFile::resize(QStringLiteral("x"), 0);'
    'qdir_member_on_next_line|QDir::remove|QDir d(QStringLiteral("/tmp"));
    return d
        .remove(QStringLiteral("x"));'
    'qdir_remove_recursively|QDir::removeRecursively|QDir d(QStringLiteral("x")); return d.removeRecursively();'
    'qdir_rmdir|QDir::rmdir|return QDir().rmdir(QStringLiteral("x"));'
    'qdir_rmpath|QDir::rmpath|return QDir().rmpath(QStringLiteral("x"));'
    'qdir_rename|QDir::rename|return QDir().rename(QStringLiteral("a"), QStringLiteral("b"));'
    # Qt's wrappers that remove or replace a file themselves. A call through
    # a pointer imports that member alone.
    'qsavefile_commit|QSaveFile::commit|extern QSaveFile *saved; return saved->commit();'
    'qtemporaryfile_rename|QTemporaryFile::rename|extern QTemporaryFile *temporary; return temporary->rename(QStringLiteral("x"));'
    'qtemporarydir_remove|QTemporaryDir::remove|extern QTemporaryDir *folder; return folder->remove();'
    'qtemporarydir_destroyed|QTemporaryDir::~QTemporaryDir|extern QTemporaryDir *folder; delete folder; return 0;'
    'qlockfile_lock|QLockFile::lock|extern QLockFile *lock; return lock->lock();'
    'qlockfile_try_lock|QLockFile::tryLock|extern QLockFile *lock; return lock->tryLock(0);'
    'qlockfile_unlock|QLockFile::unlock|extern QLockFile *lock; lock->unlock(); return 0;'
    'qlockfile_remove_stale|QLockFile::removeStaleLockFile|extern QLockFile *lock; return lock->removeStaleLockFile();'
    'qlockfile_destroyed|QLockFile::~QLockFile|extern QLockFile *lock; delete lock; return 0;'
    'qlocalserver_listen|QLocalServer::listen|extern QLocalServer *server; return server->listen(QStringLiteral("x"));'
    'qlocalserver_close|QLocalServer::close|extern QLocalServer *server; server->close(); return 0;'
    'qlocalserver_remove_server|QLocalServer::removeServer|return QLocalServer::removeServer(QStringLiteral("x"));'
    'qlocalserver_destroyed|QLocalServer::~QLocalServer|QLocalServer server; return server.isListening();'
    'qfilesystemmodel_remove|QFileSystemModel::remove|extern QFileSystemModel *model; return model->remove(QModelIndex());'
    'qfilesystemmodel_rmdir|QFileSystemModel::rmdir|extern QFileSystemModel *model; return model->rmdir(QModelIndex());'
    'qsettings_on_a_named_file|QSettings::QSettings|QSettings s(QStringLiteral("x.ini"), QSettings::IniFormat); return s.contains(QStringLiteral("k"));'
    'syscall_unlinkat|syscall|return int(syscall(SYS_unlinkat, AT_FDCWD, "x", 0));'
    # Listed, but for other calls or numbers than these.
    'listed_for_another_call|rmdir|return rmdir("x");'
    'listed_for_another_number|syscall(SYS_unlinkat)|syscall(SYS_openat2, 0, "x", nullptr, 0); return int(syscall(SYS_unlinkat, AT_FDCWD, "x", 0));'
    'listed_with_a_number_in_a_variable|syscall(?)|const long n = SYS_unlinkat; return int(syscall(n, AT_FDCWD, "x", 0));'
)
# What passes: a file that removes nothing, what only adds a name or
# removes the file it made itself, and what the list grants.
passing=(
    'plain||return int(std::strlen("x"));'
    'link||return link("a", "b") + linkat(AT_FDCWD, "a", AT_FDCWD, "b", 0) + symlink("a", "b");'
    'qfile_copy||return QFile::copy(QStringLiteral("a"), QStringLiteral("b"));'
    'qtemporaryfile_own||QTemporaryFile f; return f.open();'
    'qsettings_own||QSettings s; return s.contains(QStringLiteral("k"));'
    'listed||return ::unlink("x");'
    'listed_syscall||return int(syscall(SYS_openat2, 0, "x", nullptr, 0));'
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
# Every case includes the same headers, compiled once: most of a case's
# cost is Qt's headers.
pch_dir="$work/pch"
mkdir -p "$pch_dir"
printf '%s\n' "$header" '#include <QDir>' '#include <QFile>' '#include <QFileSystemModel>' '#include <QLocalServer>' \
    '#include <QLockFile>' '#include <QSaveFile>' '#include <QSettings>' '#include <QTemporaryDir>' \
    '#include <QTemporaryFile>' >"$pch_dir/cases.h"
flags=(-std=c++20 -fPIC $qt)
if ! "$cxx" "${flags[@]}" -x c++-header -o "$pch_dir/cases.h.gch" "$pch_dir/cases.h"; then
    echo "FAIL: the cases' headers did not compile"
    exit 1
fi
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
    body=${entry#*|}
    body=${body#*|}
    source="$source_dir/src/x/$name.cpp"
    printf '#include "cases.h"\nint spelling()\n{\n    %s\n}\n' "$body" >"$source"
    add "$source" "src/x/CMakeFiles/t.dir/$name.cpp.o"
done
# A listed file compiled in a unity batch: the batch's objects answer for
# all its files, so nothing there is granted.
printf '#include "cases.h"\nint spelling()\n{\n    %s\n}\n' 'return ::unlink("x");' >"$source_dir/src/x/batched.cpp"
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
} | xargs -d '\n' -n 2 -P 4 "$cxx" "${flags[@]}" -I"$pch_dir" -Winvalid-pch -x c++ -c -o || failed=1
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
    call=${entry#*|}
    call=${call%%|*}
    if ! grep -E "src/x/$name\.cpp\$" <<<"$report" | grep -qF -- "$call "; then
        echo "FAIL: not caught as $call: $name"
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
