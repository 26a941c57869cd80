# Shared by the scripts: messages, installing missing Debian packages, building.
# Sourced, not run.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${COMBSWEEP_BUILD_DIR:-$top/build}

say() { printf '==> %s\n' "$*" >&2; }

# Installs those of the named Debian packages that are not installed yet.
ensure_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  local sudo=()
  ((EUID == 0)) || sudo=(sudo)
  say "installing ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# What building the program and its tests needs.
build_packages=(g++ cmake make pkg-config liballegro4-dev libx11-dev libxtst-dev libgtest-dev libgmock-dev)

# Configures (once) and builds the given targets, or everything.
build() {
  say "building in ${build_dir#"$PWD"/}"
  [[ -f $build_dir/CMakeCache.txt ]] || cmake -S "$top" -B "$build_dir" >/dev/null
  cmake --build "$build_dir" --parallel "$(nproc)" ${1:+--target "$@"} >/dev/null
}
