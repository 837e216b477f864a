# The checkout's files as they are now, copied elsewhere: what is committed
# or added, without what git ignores (the build folders), with their times.
# shellcheck shell=bash

# export_source_tree ROOT DEST: DEST (a new folder) gets ROOT's files.
export_source_tree() {
    local root="$1" dest="$2"
    mkdir -p "$dest"
    if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$root" && git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' file; do [[ -e "$file" || -L "$file" ]] && printf '%s\0' "$file"; done |
            tar --null -T - -cf -) | tar -C "$dest" -xf -
    else
        tar -C "$root" --exclude=./build --exclude="./obj-*" -cf - . | tar -C "$dest" -xf -
    fi
}
