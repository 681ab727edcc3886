# Sourced: the project's private Wine prefix. One 64-bit prefix serves the
# twin's 64-bit programs and, where this machine runs 32-bit code, the
# product's 32-bit ones too (Wine's own loader picks the half it needs).
export WINEPREFIX="${TVK_WINEPREFIX:-$HOME/.tvk-wine64}"
export WINEARCH=win64
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Whether this machine runs 32-bit programs: asked of the kernel each time
# (by starting one), never remembered, so nothing copied from elsewhere fools it.
tvk_runs_32bit() { [ -x /usr/lib/wine/wineserver32 ] && /usr/lib/wine/wineserver32 --version >/dev/null 2>&1; }
# The build a program of this tree runs from: TVK_ARCH when set, else the
# product where 32-bit programs run and the twin elsewhere.
tvk_run_arch() {
  if [ -n "${TVK_ARCH:-}" ]; then echo "$TVK_ARCH"
  elif tvk_runs_32bit; then echo i686
  else echo x86_64; fi
}
# Keeps one server for this prefix while the calling script runs (fast process
# starts), stopped at its end only if it was started here; then starts Wine's
# own services detached from our output: started by a test, they would hold
# its output pipe open for as long as the server lives.
tvk_started_servers=()
tvk_stop_started_servers() {
  local prefix
  for prefix in "${tvk_started_servers[@]}"; do WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; done
}
tvk_start_server() {
  if wineserver -p 2>/dev/null; then
    ((${#tvk_started_servers[@]})) || trap tvk_stop_started_servers EXIT
    tvk_started_servers+=("$WINEPREFIX")
  fi
}
tvk_start_services() { "$WINELOADER" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true; }
tvk_start_wine() {
  tvk_start_server
  tvk_start_services
}

# Programs run side by side (scripts/test.sh) each run in a slot: a copy of the
# prefix with a server of its own, so that no two share a registry, temporary
# folder, Windows folder or clipboard. TVK_WINE_SLOTS says how many there are.
tvk_wine_base="$WINEPREFIX"
tvk_slot_prefix() { echo "$tvk_wine_base-slot$1"; }

# Makes N slots from the prefix (again where set-up made the prefix anew since)
# and starts each one's server and services, the slots side by side.
tvk_make_wine_slots() {
  local slot prefix
  for ((slot = 0; slot < $1; slot++)); do
    prefix="$(tvk_slot_prefix "$slot")"
    if [ ! -f "$prefix/.tvk-ready" ] || [ "$tvk_wine_base/.tvk-ready" -nt "$prefix/.tvk-ready" ]; then
      (WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
       rm -rf "$prefix" "$prefix.new"
       cp -a "$tvk_wine_base" "$prefix.new" && mv "$prefix.new" "$prefix") &
    fi
  done
  wait
  for ((slot = 0; slot < $1; slot++)); do WINEPREFIX="$(tvk_slot_prefix "$slot")" tvk_start_server; done
  for ((slot = 0; slot < $1; slot++)); do WINEPREFIX="$(tvk_slot_prefix "$slot")" tvk_start_services & done
  wait
}

# Where TVK_WINE_SLOTS is set, takes the first free slot for the calling script
# (a lock on its descriptor 9, let go when the script ends) and points
# WINEPREFIX at it. The script starts its programs with 9>&- so that nothing
# they leave running holds the slot.
tvk_take_wine_slot() {
  [ -n "${TVK_WINE_SLOTS:-}" ] || return 0
  local slot prefix
  while :; do
    for ((slot = 0; slot < TVK_WINE_SLOTS; slot++)); do
      prefix="$(tvk_slot_prefix "$slot")"
      if [ ! -f "$prefix/.tvk-ready" ]; then
        echo "wine: slot $slot ($prefix) was not made; scripts/test.sh makes the slots" >&2
        return 1
      fi
      exec 9>>"$prefix/.tvk-slot-lock"
      if flock -n 9; then
        export WINEPREFIX="$prefix"
        return 0
      fi
      exec 9>&-
    done
    sleep 0.2
  done
}
