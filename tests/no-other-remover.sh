#!/bin/bash
# Every deletion of a user's or the system's file goes one road: the remover
# in src/fs (CheckedRemoval). Fails on a removing call anywhere else in src,
# but for the places below, each of which removes only its own files.
set -u
src="${1:?usage: no-other-remover.sh SOURCE_DIR}/src"
cd "$src/.." || exit 2

# file|call|why
allowed=(
  "src/fs/CheckedRemoval.cpp|unlinkat|the remover itself"
  "src/fs/CheckedRemoval.cpp|renameat2|the remover's checked move"
  "src/helper/FileRemoval.cpp|renameat2|the helper's own new folder, made under a private name"
  "src/helper/FileRemoval.cpp|unlinkat|that private folder, when it could not be put in place"
  "src/helper/HelperListener.cpp|unlink|the helper's own socket"
  "src/engines/crypto/AtomicFile.cpp|renameat2|its own temporary file put in place"
  "src/engines/crypto/AtomicFile.cpp|unlink|its own temporary file"
  "src/engines/archive/RarCommand.cpp|unlink|its own temporary file"
  "src/engines/archive/RarCommand.cpp|rename|its own new archive put in place"
  "src/engines/archive/RarCommand.cpp|renameat2|its own new archive put in place"
  "src/engines/wifi/WIFIService.cpp|QFile::remove|the module's own key and info files"
  "src/engines/wifi/WIFIService.cpp|rename|the module's own info file put in place"
  "src/engines/hider/VaultFiles.cpp|removeRecursively|the vault's own work folder"
  "src/engines/hider/VaultFiles.cpp|unlink|the vault's own files"
  "src/engines/hider/VaultFiles.cpp|rmdir|the vault's own folders"
  "src/engines/hider/VaultFiles.cpp|renameat2|a sealed copy swapped back out, the user's file back in its place"
  "src/engines/hider/VaultFiles.cpp|unlinkat|that sealed copy of its own, once swapped back out"
  "src/engines/hider/HideServiceIndex.cpp|unlink|the hider's own index files"
  "src/engines/hider/HideServiceIndex.cpp|rename|the hider's own index put in place"
  "src/engines/hider/HideServiceFiles.cpp|unlink|the hider's own files"
  "src/engines/hider/HideServiceFiles.cpp|removeRecursively|the hider's own folders"
)

pattern='(^|[^[:alnum:]_.>])(::)?(unlink|unlinkat|rmdir|rename|renameat|renameat2)[[:space:]]*\(|(^|[^[:alnum:]_.>])::remove[[:space:]]*\(|QFile::(remove|rename)[[:space:]]*\(|removeRecursively[[:space:]]*\(|\.remove[[:space:]]*\(\)|QDir[^;]*\.(remove|rmdir|rmpath|rename)[[:space:]]*\('

status=0
while IFS= read -r hit; do
    file=${hit%%:*}
    text=${hit#*:*:}
    # Comments name calls without making them.
    [[ $text =~ ^[[:space:]]*// ]] && continue
    ok=0
    for entry in "${allowed[@]}"; do
        IFS='|' read -r where call _ <<<"$entry"
        if [[ $file == "$where" && $text =~ (^|[^[:alnum:]_])$call[[:space:]]*\( ]]; then
            ok=1
            break
        fi
    done
    if ((!ok)); then
        echo "a removal outside the remover: $hit"
        status=1
    fi
done < <(grep -rnE "$pattern" src --include='*.cpp' --include='*.h')
exit $status
