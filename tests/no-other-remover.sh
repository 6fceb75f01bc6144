#!/bin/bash
# Every deletion of a user's or the system's file goes one road, the remover
# in src/fs (CheckedRemoval), and every replacement of one another, next to
# it (CheckedReplacement). Asks every object file of the build what it
# imports (`nm -u -C`), so no spelling of a removing or replacing call in
# the source passes: only the files in src/own-removals.txt may import one,
# each only the calls listed for it. Those files are compiled on their own;
# an object of a unity batch may import none.
set -u
source_dir=$(realpath "${1:?usage: no-other-remover.sh SOURCE_DIR BUILD_DIR}")
build_dir=$(realpath "${2:?usage: no-other-remover.sh SOURCE_DIR BUILD_DIR}")
list="$source_dir/src/own-removals.txt"

# Whatever removes a name, puts another file under it or cuts a file by its
# name: the C calls, a raw system call, and the C++ and Qt ones by their
# demangled names, Qt's wrappers that do it on their own included (a save
# file's commit renames over its file; a local server's listen renames its
# socket over whatever stands at its name, and its close removes that name;
# a lock file's lock, unlock and destruction remove a stale or its own lock
# file; a temporary folder goes, with all it holds, when it is destroyed; a
# settings object on a named file writes that file back over it). Not here:
# what only adds a name and fails on an existing one (link, linkat, symlink,
# QFile::copy, QFile::link), what removes only the file it made itself
# under a fresh name (QTemporaryFile's and QSaveFile's own temporary file),
# and writing into a file through its descriptor (ftruncate, an open that
# truncates): its flags are values, not symbols, and every write needs open.
removing='^(unlink|unlinkat|rmdir|rename|renameat|renameat2|remove|truncate|truncate64|syscall)$'
removing+='|^std::filesystem::(__cxx11::)?(remove|remove_all|rename|copy|copy_file|resize_file)\('
removing+='|^QFile::(remove|moveToTrash|rename)\(|^QFile::resize\(QString const&'
removing+='|^QDir::(remove|removeRecursively|rmdir|rmpath|rename)\('
removing+='|^QSaveFile::commit\(|^QTemporaryFile::rename\(|^QTemporaryDir::(remove|~QTemporaryDir)\('
removing+='|^QLockFile::(lock|tryLock|unlock|removeStaleLockFile|~QLockFile)\('
removing+='|^QLocalServer::(listen|close|removeServer|~QLocalServer)\('
removing+='|^QFileSystemModel::(remove|rmdir)\(|^QSettings::QSettings\(QString const&, QSettings::Format'

declare -A allowed numbers
if [[ -f $list ]]; then
    while IFS='|' read -r file call _; do
        [[ -z $file || $file == \#* ]] && continue
        if [[ $call =~ ^syscall\((.*)\)$ ]]; then
            allowed["$file|syscall"]=1
            numbers["$file"]+="${BASH_REMATCH[1]},"
        else
            allowed["$file|$call"]=1
        fi
    done <"$list"
fi

# The system-call numbers the source names, one a line; a number that is not
# a SYS_ name (a variable) is given as "?".
syscalls_in() {
    perl -0777 -ne 'while (/\bsyscall\s*\(\s*([^,)]*)/g) { my $n = $1; $n =~ s/\s+//g; print(($n =~ /^SYS_\w+$/ ? $n : "?"), "\n") }' "$1"
}

# Each object the build makes now (stale ones of an earlier build are not
# asked), with the source it is compiled from.
objects_of_build() {
    python3 - "$build_dir" <<'PY'
import json, os, shlex, sys
build = sys.argv[1]
with open(os.path.join(build, "compile_commands.json")) as f:
    for entry in json.load(f):
        args = entry.get("arguments") or shlex.split(entry["command"])
        if "-o" not in args:
            continue
        output = os.path.normpath(os.path.join(entry["directory"], args[args.index("-o") + 1]))
        if output.startswith(os.path.join(build, "src") + os.sep) and output.endswith(".o"):
            print(output + "\t" + os.path.normpath(os.path.join(entry["directory"], entry["file"])))
PY
}

status=0
objects=0
while IFS=$'\t' read -r object compiled; do
    objects=$((objects + 1))
    if [[ ! -f $object ]]; then
        echo "not built: $object"
        status=1
        continue
    fi
    imports=$(nm -u -C "$object" 2>/dev/null | sed -E 's/^[[:space:]]*U[[:space:]]+//' | grep -E "$removing" | sort -u)
    [[ -z $imports ]] && continue
    if [[ $compiled == */Unity/unity_*.cxx ]]; then
        files=$(sed -nE 's|^#include "(.*)"$|\1|p' "$compiled" | sed "s|^$source_dir/||" | tr '\n' ' ')
        while IFS= read -r symbol; do
            echo "a removal outside the remover: ${symbol%%(*} imported by a batch of: $files"
        done <<<"$imports"
        status=1
        continue
    fi
    source=$(realpath -m --relative-to="$source_dir" "$compiled")
    while IFS= read -r symbol; do
        call=${symbol%%(*}
        call=${call/__cxx11::/}
        if [[ -z ${allowed["$source|$call"]:-} ]]; then
            echo "a removal outside the remover: $call imported by $source"
            status=1
        elif [[ $call == syscall ]]; then
            # A raw system call could remove as well as open: only the numbers
            # listed, named as such, pass.
            while IFS= read -r number; do
                if [[ $number == "?" || " ${numbers[$source]//,/ } " != *" $number "* ]]; then
                    echo "a system call outside the remover: syscall(${number}) in $source"
                    status=1
                fi
            done < <(syscalls_in "$source_dir/$source")
        fi
    done <<<"$imports"
done < <(objects_of_build)

if ((objects == 0)); then
    echo "no objects of $build_dir/src in its compile_commands.json"
    exit 2
fi
exit $status
