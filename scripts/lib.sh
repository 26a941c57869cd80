# Shared by the scripts: messages, installing missing Debian packages, building.
# Sourced, not run.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${COMBSWEEP_BUILD_DIR:-$top/build}

say() { printf '==> %s\n' "$*" >&2; }

# Runs a command as root: directly when we are root, through sudo otherwise.
as_root() {
  if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

# Installs those of the named Debian packages that are not installed yet.
ensure_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  say "installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# What building the program and its tests needs.
build_packages=(g++ cmake make pkg-config liballegro4-dev libx11-dev libxtst-dev libpng-dev libgtest-dev libgmock-dev librsvg2-bin)

# Configures (once) and builds the given targets, or everything.
build() {
  say "building in ${build_dir#"$PWD"/}"
  [[ -f $build_dir/CMakeCache.txt ]] || cmake -S "$top" -B "$build_dir" >/dev/null
  cmake --build "$build_dir" --parallel "$(nproc)" ${1:+--target "$@"} >/dev/null
}

# Makes sure apt can fetch source packages: adds a deb-src entry for the archive
# and suite that apt already uses for binary packages, if there is none.
ensure_deb_src() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local uri suite
  read -r uri suite < <(
    { grep -hsE '^deb ' /etc/apt/sources.list | awk '{print $2, $3}' || true
      awk '/^Types:/ {deb = ($0 ~ /[[:space:]]deb([[:space:]]|$)/)} deb && /^URIs:/ {u = $2}
           deb && /^Suites:/ {print u, $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true; } | head -n 1) || true
  [[ -n ${uri:-} && -n ${suite:-} ]] || { say "cannot tell which archive apt uses"; return 1; }
  say "adding a deb-src entry for $uri $suite"
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" "$suite" | as_root tee /etc/apt/sources.list.d/combsweep-deb-src.sources >/dev/null
  as_root apt-get update -qq
}

# Runs a command with its output in LOG; shows the end of LOG if it fails.
logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    say "failed: $*; the end of ${log#"$PWD"/}:"
    tail -n 30 "$log" >&2
    return 1
  fi
}
