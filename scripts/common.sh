# Shared by the scripts: where things are and how to configure a build folder.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${OVERBROW_JOBS:-$(nproc 2>/dev/null || echo 4)}
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}

# configure DIR [cmake options...]: configures DIR when it is new or when the options differ
# from the ones it was configured with; otherwise the build only rebuilds. A change of
# options starts from a fresh cache, so an option left out is not kept from before.
configure() {
    local dir=$1
    shift
    local wanted stamp="$dir/.overbrow-options"
    wanted=$(printf '%s\n' "$@")
    if [ -f "$dir/build.ninja" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
        return 0
    fi
    rm -f "$dir/CMakeCache.txt" "$stamp"
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null || return 1
    printf '%s' "$wanted" >"$stamp"
}
