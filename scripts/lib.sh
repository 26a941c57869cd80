# Shared by the scripts: messages, installing missing Debian packages, building.
# Sourced, not run.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${COMBSWEEP_BUILD_DIR:-$top/build}
# Allegro's source package and the static libraries built from it, kept between builds.
cache_dir=${COMBSWEEP_CACHE_DIR:-$top/build-cache}

say() { printf '==> %s\n' "$*" >&2; }

# Prints the opening comment of the script that is running: what it does, its options and
# its statuses.
usage() {
  sed -n '2,/^set -euo/{/^set -euo/d; s/^# \{0,1\}//p}' "$0"
}

# A usage error: says what is wrong and ends with 2.
usage_error() {
  echo "scripts/$(basename "$0"): $* (see --help)" >&2
  exit 2
}

# For a script that takes no arguments: answers --help, and refuses anything else with 2.
no_arguments() {
  (($# == 0)) && return 0
  [[ $1 == -h || $1 == --help ]] && { usage; exit 0; }
  usage_error "unknown argument '$1'"
}

# Runs a command as root: directly when we are root, through sudo otherwise.
as_root() {
  if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

# True if the Debian package NAME is installed for this machine's architecture (or for all,
# one that is the same for every architecture); NAME:ARCH asks for architecture ARCH. The same
# package of another architecture is not it: its development files are not this machine's.
package_installed() {
  if [[ $1 == *:* ]]; then
    dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'
  else
    dpkg-query -W -f='${Status} ${Architecture}\n' "$1" 2>/dev/null |
      grep -qE "^install ok installed ($(dpkg --print-architecture)|all)\$"
  fi
}

# Installs those of the named Debian packages that are not installed yet. Fails,
# saying what could not be installed and why, when apt-get fails or when there is
# no way to become root.
ensure_packages() {
  local missing=() package
  for package in "$@"; do
    package_installed "$package" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if ((EUID != 0)) && ! command -v sudo >/dev/null; then
    say "cannot install ${missing[*]}: this is not root and there is no sudo; install them as root" \
      "(apt-get install ${missing[*]}), then run this again"
    return 1
  fi
  say "installing ${missing[*]}"
  if ! as_root apt-get update -qq; then
    say "could not install ${missing[*]}: apt-get update failed"
    return 1
  fi
  if ! as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >/dev/null; then
    say "could not install ${missing[*]}: apt-get install failed"
    return 1
  fi
}

# What building the program and its tests needs (with the static Allegro: native_allegro_packages).
build_packages=(g++ cmake make pkg-config libx11-dev libxtst-dev libpng-dev libgtest-dev libgmock-dev librsvg2-bin)

# Configures and builds the given targets, or everything. Configured each time,
# so that what was installed since (GoogleTest, say) is found; with the static Allegro
# that build_native_allegro made, if it ran, else with the system's.
build() {
  say "building in ${build_dir#"$PWD"/}"
  mkdir -p "$build_dir"
  logged "$build_dir/configure.log" cmake -S "$top" -B "$build_dir" -DCOMBSWEEP_ALLEGRO_PREFIX="${native_allegro:-}" \
    -DCOMBSWEEP_ALLEGRO_TARBALL="${allegro_tarball:-}"
  logged "$build_dir/build.log" cmake --build "$build_dir" --parallel "$(nproc)" ${1:+--target "$@"}
}

# Makes sure apt can fetch source packages: adds a deb-src entry for the archive
# and suite that apt already uses for binary packages, if there is none.
ensure_deb_src() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local entry
  entry=$(apt_source_entry)
  [[ -n $entry ]] || { say "cannot tell which archive apt uses"; return 1; }
  say "adding a deb-src entry for $(sed -n 's/^URIs: //p; s/^Suites: //p' <<<"$entry" | paste -sd' ')"
  printf '%s\n' "$entry" | as_root tee /etc/apt/sources.list.d/combsweep-deb-src.sources >/dev/null
  as_root apt-get update -qq
}

# Prints the deb-src entry (see deb_src_entry) for this machine's apt sources and its release
# (the distribution's own archive, not a third party's beside it), or nothing when they have no
# binary entry.
apt_source_entry() {
  local file files=() suite list=/etc/apt/sources.list parts=/etc/apt/sources.list.d/
  # Where apt's own configuration (APT_CONFIG, Dir::Etc) keeps them.
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d 2>/dev/null)" || true
  for file in "$list" "${parts%/}"/*.list "${parts%/}"/*.sources; do
    [[ -f $file ]] && files+=("$file")
  done
  ((${#files[@]})) || return 0
  suite=$( (. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}"))
  deb_src_entry --suite "$suite" "${files[@]}"
}

# Prints a deb-src entry (deb822) for a binary entry of the apt source FILEs,
# one-line or deb822: with --suite SUITE, the first entry of the distribution's
# own archive for SUITE (one that lists SUITE and the component main: a third
# party's beside it, Docker's "bookworm stable" say, has no main), else the
# first binary entry; its archive and first suite, the components of every
# binary entry for that archive and suite, and the entry's Signed-By, if it has
# one. Prints nothing if there is no binary entry.
deb_src_entry() {
  local suite=
  if [[ ${1:-} == --suite ]]; then
    suite=$2
    shift 2
  fi
  awk -v wanted="$suite" '
    # Keeps one binary entry: its archive, suites (space-separated), components and key.
    function keep(uri, suites, components, signed) {
      if (uri == "" || suites == "") return
      n++; uris[n] = uri; suite_lists[n] = " " suites " "; component_lists[n] = components; keys[n] = signed
    }
    # deb822: a stanza ends at an empty line or at the end of its file.
    function stanza_end() {
      if (deb) keep(uri, suites, components, signed)
      deb = 0; uri = suites = components = signed = field = ""
    }
    FNR == 1 { stanza_end() }
    /^[[:space:]]*#/ { next }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^[[:space:]]*$/) { stanza_end(); next }
      if ($0 ~ /^[[:space:]]/) {  # a continuation: of Signed-By, a key written inline, kept whole
        if (field == "signed-by") signed = signed "\n" $0
        next
      }
      field = tolower(substr($0, 1, index($0, ":") - 1))
      value = substr($0, index($0, ":") + 1)
      gsub(/^[[:space:]]+|[[:space:]]+$/, "", value)
      gsub(/[[:space:]]+/, " ", value)
      if (field == "types") deb = (" " value " ") ~ / deb /
      else if (field == "uris") { split(value, words, " "); uri = words[1] }
      else if (field == "suites") suites = value
      else if (field == "components") components = value
      else if (field == "signed-by") signed = value
      next
    }
    $1 == "deb" {
      options = ""
      i = 2
      if ($2 ~ /^\[/) {  # [option=value ...]
        for (; i <= NF; i++) { options = options " " $i; if ($i ~ /\]$/) { i++; break } }
      }
      line_uri = $i; line_suite = $(i + 1); line_components = ""
      for (i += 2; i <= NF; i++) line_components = line_components (line_components == "" ? "" : " ") $i
      line_signed = ""
      if (match(options, /signed-by=[^] ]+/)) line_signed = substr(options, RSTART + 10, RLENGTH - 10)
      keep(line_uri, line_suite, line_components, line_signed)
    }
    END {
      stanza_end()
      if (n == 0) exit
      # The distribution own entry for the suite wanted, else the first.
      chosen = 1
      if (wanted != "") {
        for (k = n; k >= 1; k--) {
          if (index(suite_lists[k], " " wanted " ") && index(" " component_lists[k] " ", " main ")) chosen = k
        }
      }
      if (wanted != "" && index(suite_lists[chosen], " " wanted " ")) suite = wanted
      else { split(suite_lists[chosen], words, " "); suite = words[1] }
      all = ""
      for (k = 1; k <= n; k++) {
        if (uris[k] != uris[chosen] || index(suite_lists[k], " " suite " ") == 0) continue
        count = split(component_lists[k], parts, " ")
        for (j = 1; j <= count; j++) if (index(" " all " ", " " parts[j] " ") == 0) all = all (all == "" ? "" : " ") parts[j]
      }
      printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", uris[chosen], suite, all
      if (keys[chosen] != "") printf "Signed-By:%s%s\n", substr(keys[chosen], 1, 1) == "\n" ? "" : " ", keys[chosen]
    }
  ' "$@" 2>/dev/null
}

# Sets the array named NAME to the files that git tracks in the project and that
# match the PATHSPECs. Fails, saying so, when git fails or when none match, so
# that a check over them never passes for want of files.
tracked_files() {
  local -n tracked=$1
  shift
  local list
  if ! list=$(git -C "$top" ls-files -- "$@"); then
    say "git could not list the files of $top"
    return 1
  fi
  [[ -n $list ]] || { say "git tracks no file in $top that matches $*"; return 1; }
  mapfile -t tracked <<<"$list"
}

# Writes a tar archive of COMMIT, each path under PREFIX/, to standard output: the
# same bytes whatever the builder's git settings, as line ends (core.autocrlf,
# core.eol), modes (tar.umask) and attributes beyond the commit's own are
# fixed to git's defaults.
archive_commit() {
  GIT_ATTR_NOSYSTEM=1 git -C "$top" -c core.autocrlf=false -c core.eol=lf -c tar.umask=0002 \
    -c core.attributesFile=/dev/null archive --format=tar --prefix="$2/" "$1"
}

# True if the project is a git work tree of its own (not a tree exported from
# one, which may lie inside another's).
is_git_tree() {
  [[ $(git -C "$top" rev-parse --show-toplevel 2>/dev/null) == "$top" ]]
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

# Fetches Allegro 4.4's Debian source package into the cache, once, and checks
# its upstream tarball against the SHA-256 in the .dsc. Sets allegro_tarball
# and allegro_sha256. apt still fails when a part of the package that we do not
# use cannot be had, so the files are checked instead of its status. With
# --cached, it takes the cache alone (never the network), failing if the
# package is not there.
fetch_allegro_source() {
  local download=$cache_dir/download dsc want name
  mkdir -p "$download"
  dsc=$(ls "$download"/allegro4.4_*.dsc 2>/dev/null | tail -n 1 || true)
  if [[ -z $dsc && ${1:-} == --cached ]]; then
    say "Allegro's source package is not in $download (a build fetches it)"
    return 1
  fi
  if [[ -z $dsc ]]; then
    ensure_deb_src
    say "fetching the source package allegro4.4"
    (cd "$download" && apt-get source --download-only allegro4.4 >/dev/null 2>&1) || true
    dsc=$(ls "$download"/allegro4.4_*.dsc 2>/dev/null | tail -n 1 || true)
    [[ -n $dsc ]] || { say "could not fetch the source package allegro4.4"; return 1; }
  fi
  read -r want name < <(awk '/^Checksums-Sha256:/ {f = 1; next} f && !/^ / {f = 0}
                             f && $3 ~ /\.orig\.tar\.gz$/ {print $1, $3; exit}' "$dsc") || true
  [[ -n ${name:-} ]] || { say "no .orig.tar.gz in $(basename "$dsc")"; return 1; }
  allegro_tarball=$download/$name
  [[ -s $allegro_tarball ]] || { say "the .dsc names $name, which was not fetched"; return 1; }
  allegro_sha256=$(sha256sum "$allegro_tarball" | cut -d' ' -f1)
  if [[ $want != "$allegro_sha256" ]]; then
    say "$name does not match the SHA-256 in $(basename "$dsc"): got $allegro_sha256, want $want"
    rm -f "$allegro_tarball" "$dsc"
    return 1
  fi
  say "$name matches its .dsc (sha256 $allegro_sha256)"
}

# Prints the versions of the tools that build for PLATFORM (windows or web):
# its compilers, linkers and CMake, so that a library built with others is
# built again.
toolchain_versions() {
  case $1 in
    windows)
      local tool
      for tool in gcc-posix g++-posix ld windres; do
        x86_64-w64-mingw32-$tool --version 2>&1 | head -n 1
      done ;;
    web)
      emcc -v 2>&1 | grep -E '^(emcc|.*clang version)' || true
      wasm-opt --version 2>&1 | head -n 1 ;;
    native)
      cc --version 2>&1 | head -n 1
      pkg-config --modversion x11 wayland-client xkbcommon wayland-protocols 2>&1 | paste -sd' ' ;;
  esac
  cmake --version | head -n 1
}

# Prints what a release was built with: the Debian packages of every compiler,
# linker, packer and library that goes into its files, by version, and
# Allegro's source tarball (see fetch_allegro_source).
toolchain_report() {
  echo "Built on $(. /etc/os-release && echo "$PRETTY_NAME") ($(dpkg --print-architecture)): the browser build with" \
    "$(NODE_PATH=/usr/share/nodejs emcc --version 2>/dev/null | sed -n '1s/^emcc (.*) \([0-9][0-9.]*\).*/Emscripten \1/p')," \
    "the Windows build with mingw-w64's $(x86_64-w64-mingw32-g++-posix --version 2>/dev/null | head -n 1)," \
    "everything with $(cmake --version | head -n 1). The packages:"
  # Those installed of them: Emscripten's compilers are clang, lld and llvm on Debian 12, clang-19
  # and so on on Debian 13; the libraries the package's static Allegro is built with. (dpkg-query fails for a name it does not know, after the rest.)
  { dpkg-query -W -f='${db:Status-Abbrev}${Package} ${Version}\n' dpkg dpkg-dev debhelper g++ gcc cmake make \
      binutils gzip zip tar gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
      mingw-w64-x86-64-dev emscripten clang lld llvm 'clang-[0-9]*' 'lld-[0-9]*' 'llvm-[0-9]*' binaryen \
      "${native_allegro_packages[@]}" librsvg2-bin imagemagick 2>/dev/null || true; } | sed -n 's/^ii *//p' | LC_ALL=C sort -u
  echo "Allegro's sources: $(basename "$allegro_tarball") (sha256 $allegro_sha256)"
}

# Prints where the static Allegro for PLATFORM is kept: a directory named for
# the checked tarball, this file, the patches every build takes, every FILE
# that goes into the build (its own patches, port, toolchain file, the script)
# and the toolchain's versions, so that a change to any of them builds it again.
allegro_cache() {
  local platform=$1
  shift
  local key
  key=$( (echo "$allegro_sha256"; cat "$top/scripts/lib.sh" "$top"/patches/*.patch "$@"; toolchain_versions "$platform") |
    sha256sum |
    cut -c1-16)
  echo "$cache_dir/allegro-$platform-$key"
}

# Builds the static Allegro for PLATFORM (LABEL says what for) into the cache,
# unless it is there: unpacked with the files below OVERLAY ("" for none) and
# the patches in PATCH_DIR, configured by the command in the array named
# CONFIGURE ("cmake", say) with C_FLAGS and the OPTIONS after them, keyed by the
# files in the array named KEYS. Only the library is built, and its objects
# name no build path, so that a build elsewhere makes the same bytes. Sets
# `allegro` to the cache directory; the library is in $allegro/install.
#
#   build_static_allegro PLATFORM LABEL PATCH_DIR OVERLAY KEYS CONFIGURE C_FLAGS [OPTION...]
build_static_allegro() {
  local platform=$1 label=$2 patch_dir=$3 overlay=$4 c_flags=$7
  local -n key_files=$5 configure_command=$6
  shift 7
  allegro=$(allegro_cache "$platform" "${key_files[@]}")
  if [[ -f $allegro/install/lib/liballeg.a ]]; then
    say "using the static Allegro built before (${allegro#"$top"/})"
    return 0
  fi
  say "building the static Allegro for $label in ${allegro#"$top"/}"
  # A build that fails leaves nothing in the cache (its logs are shown as it fails).
  unpack_allegro "$allegro" "$patch_dir" "$overlay" || { rm -rf "$allegro"; return 1; }
  logged "$allegro/configure.log" configure_allegro "$allegro" "$c_flags" "${configure_command[@]}" -- "$@" &&
    logged "$allegro/build.log" cmake --build "$allegro/build" --parallel "$(nproc)" &&
    logged "$allegro/install.log" cmake --install "$allegro/build" || { rm -rf "$allegro"; return 1; }
  rm -rf "$allegro/src" "$allegro/build"
}

# How every static build of ours configures the library: the library alone (no addons,
# examples, tools, tests or documentation). The Debian package's build takes them too.
static_allegro_options=(-DSHARED=off -DWANT_ALLEGROGL=off -DWANT_LOADPNG=off -DWANT_LOGG=off -DWANT_JPGALLEG=off
                        -DWANT_EXAMPLES=off -DWANT_TOOLS=off -DWANT_TESTS=off -DWANT_DOCS=off)

# Configures the library's sources in DIR/src into DIR/build, to be installed in DIR/install,
# as every static build of ours is (static_allegro_options), with C_FLAGS and no build path in
# its objects, by the command CONFIGURE... ("cmake", say), with the OPTIONs after them.
#
#   configure_allegro DIR C_FLAGS CONFIGURE... -- [OPTION...]
configure_allegro() {
  local dir=$1 c_flags=$2 configure=()
  shift 2
  while (($#)) && [[ $1 != -- ]]; do
    configure+=("$1")
    shift
  done
  shift
  "${configure[@]}" -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$c_flags -ffile-prefix-map=$dir=allegro" -DCMAKE_INSTALL_PREFIX="$dir/install" \
    "${static_allegro_options[@]}" "$@"
}

# What the static Allegro of this machine is built with: the X11 port and our Wayland port
# (wayland/), and neither sound nor modules, which combsweep does without. GCC has constructors on
# Linux, though the library's check for them, a program it runs, cannot run in a cross build;
# glibc has had clock_gettime since 2.17, with no librt (which a cross build's search finds none of).
native_allegro_options=(-DWANT_WAYLAND=on -DWANT_X11=on -DWANT_OSS=off -DWANT_ALSA=off -DWANT_JACK=off
                        -DWANT_SGIAUDIO=off -DWANT_MODULES=off -DWANT_LINUX_CONSOLE=off -DALLEGRO_USE_CONSTRUCTOR=1
                        -DRT_LIBRARY=)

# What building it needs, as Debian names it.
native_allegro_packages=(cmake make gcc patch pkg-config libx11-dev libxext-dev libxcursor-dev libxpm-dev
                         libxxf86vm-dev libwayland-dev libxkbcommon-dev wayland-protocols libdecor-0-dev)

# Builds the static Allegro of this machine, with the Wayland port, into the cache unless it is
# there (see build_static_allegro); with a CMake TOOLCHAIN_FILE, for the machine that it names.
# Sets `allegro`, and `native_allegro` to where it is installed, which `build` then builds
# combsweep with.
#
#   build_native_allegro [TOOLCHAIN_FILE]
build_native_allegro() {
  local port keys configure=(cmake) what="this machine (X11 and Wayland)"
  mapfile -t port < <(find "$top/wayland/allegro" -type f | LC_ALL=C sort)
  keys=("${port[@]}" "$top"/wayland/patches/*.patch)
  if [[ -n ${1:-} ]]; then
    configure+=("-DCMAKE_TOOLCHAIN_FILE=$1")
    keys+=("$1" "$top/cmake/debian_cross.cmake")
    what="the machine of $(basename "$1") (X11 and Wayland)"
  fi
  fetch_allegro_source || return 1
  build_static_allegro native "$what" "$top/wayland/patches" "$top/wayland/allegro" keys configure "" \
    "${native_allegro_options[@]}" || return 1
  native_allegro=$allegro/install
}

# Unpacks the checked tarball into DIR/src, copies the files below OVERLAY (if
# given) over it and applies, in order, the patches that every build of ours
# takes (patches/) and those in PATCH_DIR ("" for none). With PATCH_DIR
# "--none", it applies no patch at all.
unpack_allegro() {
  local dir=$1 patch_dir=$2 overlay=${3:-} patch status patches=()
  # Each step checked: the caller runs this where set -e does not hold.
  command -v patch >/dev/null || { say "patch is missing (the package patch): it applies our patches"; return 1; }
  rm -rf "$dir" && mkdir -p "$dir/src" || return 1
  tar -xzf "$allegro_tarball" -C "$dir/src" --strip-components=1 || { say "cannot unpack $allegro_tarball"; return 1; }
  if [[ -n $overlay ]]; then
    say "adding the files of ${overlay#"$top"/}"
    cp -r "$overlay"/. "$dir/src/" || return 1
  fi
  if [[ $patch_dir != --none ]]; then
    patches=("$top"/patches/*.patch)
    [[ -n $patch_dir ]] && patches+=("$patch_dir"/*.patch)
  fi
  for patch in "${patches[@]}"; do
    say "applying $(basename "$patch")"
    status=0
    patch -d "$dir/src" -p1 --quiet --batch <"$patch" >"$dir/patch.log" 2>&1 || status=$?
    if ((status != 0)); then
      cat "$dir/patch.log" >&2
      # patch ends with 1 when hunks fail, and with 2 when it is in trouble (or cannot run at all).
      if ((status == 1)); then
        say "the patch $(basename "$patch") does not apply to $(basename "$allegro_tarball")"
      else
        say "patch could not apply $(basename "$patch") (it ended with status $status; what it said is above)"
      fi
      return 1
    fi
  done
  rm -f "$dir/patch.log"
}

# Installs the browser client that the web tests and the benchmark drive
# Chromium and Firefox with (puppeteer-core, from tests/web/package-lock.json) into
# $build_dir/web-test, unless the same is there already; prints its node_modules.
ensure_web_client() {
  local client=$build_dir/web-test
  # Debian's npm is a package of its own; Node.js from elsewhere may bring its own npm.
  command -v npm >/dev/null || ensure_packages npm || return 1
  mkdir -p "$client"
  if ! cmp -s "$top/tests/web/package-lock.json" "$client/package-lock.json" || [[ ! -d $client/node_modules ]]; then
    say "installing the browser client (puppeteer-core, which downloads no browser)"
    cp "$top/tests/web/package.json" "$top/tests/web/package-lock.json" "$client/"
    logged "$client/npm.log" npm ci --prefix "$client" --no-audit --no-fund
  fi
  echo "$client/node_modules"
}

# True if WAYLAND_DISPLAY names a compositor's socket that is here (in XDG_RUNTIME_DIR, or a path).
wayland_session_here() {
  local socket=${WAYLAND_DISPLAY:-}
  [[ -n $socket ]] || return 1
  [[ $socket == /* ]] || socket=${XDG_RUNTIME_DIR:-/nonexistent}/$socket
  [[ -S $socket ]]
}

# True on a system with Debian's package tools, where what is missing is installed.
have_debian_tools() {
  command -v apt-get >/dev/null && command -v dpkg-query >/dev/null
}

# Ends the script, saying why, unless it runs where Debian's package tools are: the static
# builds (for Windows, for the browser) take Allegro's sources from Debian's archive.
need_debian_archive() {
  have_debian_tools && return 0
  say "$1 takes Allegro 4's sources from Debian's archive, with apt-get, which this system has not: make it on" \
    "Debian or Ubuntu (or in a Debian container); the release's zips are the same build"
  exit 1
}

# What a need is: "check|what it is|Debian and Ubuntu|Fedora|Arch|openSUSE", the
# check being "cmd NAME" (a command on the PATH), "pc MODULE" (a pkg-config
# module) or "cmake" (CMake, at least the version that CMakeLists.txt asks for).
need_info() {
  case $1 in
    compiler) echo "cmd c++|a C++ compiler|g++|gcc-c++|gcc|gcc-c++" ;;
    cmake) echo "cmake|CMake $(cmake_wanted) or later|cmake|cmake|cmake|cmake" ;;
    make) echo "cmd make|make|make|make|make|make" ;;
    pkg-config) echo "cmd pkg-config|pkg-config|pkg-config|pkgconf-pkg-config|pkgconf|pkg-config" ;;
    allegro) echo "pc allegro|Allegro 4 with its development files|liballegro4-dev|allegro-devel|allegro4|allegro-devel" ;;
    xdpyinfo) echo "cmd xdpyinfo|xdpyinfo, to see whether the display answers|x11-utils|xdpyinfo|xorg-xdpyinfo|xdpyinfo" ;;
    xvfb) echo "cmd Xvfb|Xvfb, the virtual X server|xvfb|xorg-x11-server-Xvfb|xorg-server-xvfb|xorg-x11-server-Xvfb" ;;
    x11) echo "pc x11|X11's development files|libx11-dev|libX11-devel|libx11|libX11-devel" ;;
    xtst) echo "pc xtst|XTest's development files|libxtst-dev|libXtst-devel|libxtst|libXtst-devel" ;;
    libpng) echo "pc libpng|libpng's development files|libpng-dev|libpng-devel|libpng|libpng16-devel" ;;
    wayland) echo "pc wayland-client|Wayland's development files|libwayland-dev|wayland-devel|wayland|wayland-devel" ;;
    xkbcommon) echo "pc xkbcommon|xkbcommon's development files|libxkbcommon-dev|libxkbcommon-devel|libxkbcommon|libxkbcommon-devel" ;;
    *) say "no such need: $1"; return 1 ;;
  esac
}

# The CMake version that CMakeLists.txt asks for.
cmake_wanted() {
  sed -n 's/^cmake_minimum_required(VERSION \([0-9][0-9.]*\).*/\1/p' "$top/CMakeLists.txt"
}

# True if version A is at least version B (numbers joined by dots).
version_at_least() {
  local -a a b
  local i
  IFS=. read -ra a <<<"$1"
  IFS=. read -ra b <<<"$2"
  for ((i = 0; i < ${#a[@]} || i < ${#b[@]}; i++)); do
    ((10#${a[i]:-0} > 10#${b[i]:-0})) && return 0
    ((10#${a[i]:-0} < 10#${b[i]:-0})) && return 1
  done
  return 0
}

# True if the need named by the check (see need_info) is met here.
need_met() {
  local kind name have
  read -r kind name <<<"$1"
  case $kind in
    cmd) command -v "$name" >/dev/null ;;
    pc) command -v pkg-config >/dev/null && pkg-config --exists "$name" ;;
    cmake)
      have=$(cmake --version 2>/dev/null | sed -n '1s/^cmake version \([0-9][0-9.]*\).*/\1/p')
      [[ -n $have ]] && version_at_least "$have" "$(cmake_wanted)" ;;
  esac
}

# Makes sure that every named need (see need_info) is met. With Debian's tools
# it installs the packages of those that are not; without them it installs
# nothing, and for what is missing names the packages on Debian and Ubuntu,
# Fedora, Arch and openSUSE. Fails, saying what is still missing, unless every
# need is met in the end.
require() {
  local need check what debian fedora arch suse
  local -a install=() missing=()
  for need in "$@"; do
    IFS='|' read -r check what debian fedora arch suse < <(need_info "$need")
    need_met "$check" && continue
    install+=("$debian")
    missing+=("$what: $debian (Debian, Ubuntu), $fedora (Fedora), $arch (Arch), $suse (openSUSE)")
  done
  ((${#missing[@]})) || return 0
  if have_debian_tools; then
    ensure_packages "${install[@]}" || return 1
    missing=()
    for need in "$@"; do
      IFS='|' read -r check what debian fedora arch suse < <(need_info "$need")
      need_met "$check" && continue
      [[ $need == cmake ]] && command -v cmake >/dev/null && what+=" (this is $(cmake --version | head -n 1))"
      missing+=("$what")
    done
    ((${#missing[@]})) || return 0
    say "still missing after the packages were installed:"
    printf '    %s\n' "${missing[@]}" >&2
    return 1
  fi
  say "this system has no apt-get or dpkg-query, so nothing is installed; missing are:"
  printf '    %s\n' "${missing[@]}" >&2
  say "install them with the system's package manager, then run this again"
  return 1
}
