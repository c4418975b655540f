# Sourced by the build scripts (root set to the source tree).
# configure DIR [CMAKE ARGS...]: configures the build tree DIR with Ninja.
# A tree that an earlier run configured with another generator or another
# compiler is configured afresh (its cache removed), since CMake cannot
# switch either in place; what else the tree holds stays.
configure() {
  local dir=$1
  shift
  local compiler=g++ arg cached
  for arg in "$@"; do
    case $arg in -DCMAKE_CXX_COMPILER=*) compiler=${arg#*=} ;; esac
  done
  # The cache holds the compiler's full path: a compiler given by its name
  # matches any directory, one given by a path that path.
  cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)
  case $compiler in
    */*) [ "$cached" = "$compiler" ] || cached="" ;;
    *) [ "${cached##*/}" = "$compiler" ] || cached="" ;;
  esac
  if [ -f "$dir/CMakeCache.txt" ] && ! {
      grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt" &&
      [ -n "$cached" ]; }; then
    echo "${dir#"$root"/}: configured for another generator or compiler; configuring it afresh"
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" "$@" >/dev/null
}

# The sanitizer and fuzzing trees (clang): the reports need functions, files
# and lines, not variables, and line tables alone compile far faster than
# full debug information.
clang_sanitizer_args=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
                      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG")

# require_clang SCRIPT: stops SCRIPT when clang++ is missing.
require_clang() {
  if ! command -v clang++ >/dev/null; then
    echo "$1: clang++ not found (scripts/install-deps installs it)" >&2
    exit 1
  fi
}
