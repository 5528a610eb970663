#!/usr/bin/env bash
# Compiler launcher for the test targets, which are built in unity batches
# (several test files included into one generated source).
#
#   bash unity-compile.sh <compiler> <arguments...>
#
# Sources other than a unity batch are compiled exactly as asked. When a batch
# does not compile as one unit (most often two of its files define the same
# file-local helper name, or one file's using-directive makes a name in a later
# one ambiguous), it is split before the file where the first error arose, and
# the pieces are compiled the same way; a file that fails on its own is a real
# error and is reported as such. The pieces' objects are joined with a partial
# link into the one object the build expects. So any test file that compiles
# on its own still builds, wherever the glob puts it; a note names each batch
# that had to be split.
set -u

src="" out="" dep=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    -c) src=${args[i + 1]} ;;
    -o) out=${args[i + 1]} ;;
    -MF) dep=${args[i + 1]} ;;
  esac
done

case "$src" in
  */Unity/unity_*) ;;
  *) exec "$@" ;;
esac

tmp=$(mktemp -d "$out.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT

if "$@" 2>"$tmp/batch.log"; then
  cat "$tmp/batch.log" >&2
  exit 0
fi

# CMake writes one '#include "<absolute path>"' line per file of the batch.
mapfile -t files < <(sed -n 's/^#include "\(.*\)"$/\1/p' "$src")
if [ ${#files[@]} -eq 0 ]; then
  cat "$tmp/batch.log" >&2
  exit 1
fi

# compile <source> <object> <depfile> <log>: the original command, with the
# source and the outputs replaced.
compile() {
  local a=("${args[@]}") i
  for ((i = 0; i < ${#a[@]}; i++)); do
    case "${a[i]}" in
      -c) a[i + 1]=$1 ;;
      -o) a[i + 1]=$2 ;;
      -MF) a[i + 1]=$3 ;;
    esac
  done
  "${a[@]}" 2>"$4"
}

# failing_file <unit> <log>: the batch index of the file that the unit's first
# error arose in (through the "included from <unit>:<line>" lines), or -1.
failing_file() {
  local line path i
  line=$(awk -v u="$1:" '
    { p = index($0, u) }
    p { split(substr($0, p + length(u)), f, ":"); at = f[1]; next }
    / error: / { print at; exit }' "$2")
  [ -n "$line" ] && path=$(sed -n "${line}s/^#include \"\\(.*\\)\"\$/\\1/p" "$1")
  for ((i = 0; i < ${#files[@]}; i++)); do
    if [ -n "${path-}" ] && [ "${files[i]}" = "$path" ]; then
      echo "$i"
      return
    fi
  done
  echo -1
}

parts=() deps=() n=0

# build <lo> <hi> [<unit> <log>]: compile files lo..hi-1 as one unit into a
# piece; the unit and its log are given when that was already tried and failed.
build() {
  local lo=$1 hi=$2 unit=${3-} log=${4-} e i
  if [ -z "$unit" ]; then
    n=$((n + 1))
    if ((hi - lo == 1)); then
      unit=${files[lo]}
    else
      unit=$tmp/unit$n.cxx
      for ((i = lo; i < hi; i++)); do echo "#include \"${files[i]}\""; done > "$unit"
    fi
    log=$tmp/unit$n.log
    if compile "$unit" "$tmp/unit$n.o" "$tmp/unit$n.d" "$log"; then
      cat "$log" >&2
      parts+=("$tmp/unit$n.o")
      deps+=("$tmp/unit$n.d")
      return
    fi
  fi
  if ((hi - lo == 1)); then
    cat "$log" >&2
    exit 1
  fi
  e=$(failing_file "$unit" "$log")
  if ((e > lo && e < hi)); then
    build "$lo" "$e"
    build "$e" "$hi"
  elif ((e == lo)); then
    build "$lo" $((lo + 1))
    build $((lo + 1)) "$hi"
  else
    for ((i = lo; i < hi; i++)); do build "$i" $((i + 1)); done
  fi
}

build 0 ${#files[@]} "$src" "$tmp/batch.log"

ld -r -o "$out" "${parts[@]}" || exit 1
if [ -n "$dep" ]; then
  # One rule for the object: its target once, then every piece's prerequisites
  # except the generated units, which go away with this run.
  {
    printf '%s:' "$out"
    for d in "${deps[@]}"; do
      sed -e '1s/^[^:]*://' -e 's/\\$//' -e "s# $tmp/unit[0-9]*\\.cxx##g" "$d" | tr '\n' ' '
    done
    echo
  } > "$dep"
fi
echo "note: ${src##*/} of $(basename "$(dirname "$(dirname "$src")")") was compiled in" \
  "${#parts[@]} pieces: its files do not compile as one unit" >&2
