# A folder holding about a fifth of the tree's bytes renamed on the left:
# the next mirror run and the next two-way run, each against the first copy
# into an empty folder, and what they sent to the Trash.
MOVE_DEST=$WORK/move-dest
MOVE_BASELINE=$WORK/move-baseline.json
MOVE_XDG=$WORK/move-xdg
CLI=$BUILD/Sources/kolvar-cli/kolvar-cli

echo
echo "== a renamed folder, $FILES files (warm cache) =="

# The top-level folder whose bytes come nearest a fifth of the tree's.
# Folder names may hold blanks: du separates the fields with a tab.
moved=$(du -sb "$TREE"/*/ | sort -n | awk -F '\t' -v total="$(du -sb "$TREE" | cut -f1)" '
  { d = $1 - total / 5; if (d < 0) d = -d; if (best == "" || d < best) { best = d; name = $2; bytes = $1 } }
  END { sub(/\/$/, "", name); print name }')
moved_name=$(basename "$moved")
moved_mb=$(( $(du -sb "$moved" | cut -f1) / 1000000 ))

# Whatever the runs remove lands in this Trash, the volume's own Trash or
# the pair's removed-items folder: all three are counted.
export XDG_DATA_HOME=$MOVE_XDG
volume_trash="$(df --output=target "$WORK" | tail -1)/.Trash-$(id -u)"
trashed() {
  local count=0 folder
  for folder in "$MOVE_XDG/Trash/files" "$volume_trash/files" "$MOVE_DEST/.kolvar-removed"; do
    [ -d "$folder" ] && count=$((count + $(find "$folder" -mindepth 1 -maxdepth 1 | wc -l)))
  done
  echo "$count"
}
seconds_of() {
  local start end
  start=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; end=$(date +%s.%N)
  printf '%.4f' "$(echo "$end - $start" | bc -l)"
}

rm -rf "$MOVE_DEST" "$MOVE_XDG" "$MOVE_BASELINE"; mkdir -p "$MOVE_DEST" "$MOVE_XDG"; sync
first=$(seconds_of "$CLI" sync "$TREE" "$MOVE_DEST")

before=$(trashed)
mv "$moved" "$TREE/$moved_name moved"
mirror_moved=$(seconds_of "$CLI" sync "$TREE" "$MOVE_DEST")
mirror_trashed=$(( $(trashed) - before ))
mv "$TREE/$moved_name moved" "$moved"
"$CLI" sync "$TREE" "$MOVE_DEST" >/dev/null

"$CLI" sync --mode twoWay --baseline "$MOVE_BASELINE" "$TREE" "$MOVE_DEST" >/dev/null
before=$(trashed)
mv "$moved" "$TREE/$moved_name moved"
twoway_moved=$(seconds_of "$CLI" sync --mode twoWay --baseline "$MOVE_BASELINE" "$TREE" "$MOVE_DEST")
twoway_trashed=$(( $(trashed) - before ))
mv "$TREE/$moved_name moved" "$moved"
"$CLI" sync --mode twoWay --baseline "$MOVE_BASELINE" "$TREE" "$MOVE_DEST" >/dev/null
unset XDG_DATA_HOME

echo "renamed folder:                      $moved_name, ${moved_mb} MB"
echo "first copy into an empty folder:     ${first}s"
echo "mirror after the rename:             ${mirror_moved}s   ratio $(ratio "$mirror_moved" "$first")   (goal: at most 0.1), ${mirror_trashed} items to the Trash   (goal: 0)"
echo "two-way after the rename:            ${twoway_moved}s   ratio $(ratio "$twoway_moved" "$first")   (goal: at most 0.1), ${twoway_trashed} items to the Trash   (goal: 0)"
rm -rf "$MOVE_DEST" "$MOVE_XDG" "$MOVE_BASELINE"
