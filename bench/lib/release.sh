# Sourced by the bench/*.sh scripts that install a sample release: each
# release is kept in $data (the caller's) and made again only when its recipe
# or the release builder ($tool) changes.

# NAME COMMAND...: $data/NAME/{source,served,md5.txt} made by
# COMMAND. RECIPE_EXTRA joins the recipe.
make_release() {
  local name="$1"
  shift
  local dir="$data/$name" recipe
  recipe="$(printf '%s\n' "$@" "${RECIPE_EXTRA:-}"; md5sum <"$tool")"
  if [ "$(cat "$dir/recipe" 2>/dev/null)" != "$recipe" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    "$@" >/dev/null
    printf '%s\n' "$recipe" >"$dir/recipe"
  fi
}

generate() { # NAME RELEASE VERSION SEED FILES SIZE-OPTION...
  local name="$1" release="$2" version="$3" seed="$4" files="$5"
  shift 5
  make_release "$name" python3 "$tool" --generate "$data/$name/source" \
    --seed "$seed" --files "$files" --cells 4 "$@" --release "$release" \
    --release-version "$version" --out "$data/$name/served" --md5-list "$data/$name/md5.txt"
}
