# bench/content.sh - what the benchmark scripts share, sourced by them:
# sizes with a suffix, the real content they pack and its order.

# 64M -> 67108864 (suffixes K, M, G).
bytes_of() {
    case $1 in
        *G) echo $(( ${1%G} << 30 )) ;;
        *M) echo $(( ${1%M} << 20 )) ;;
        *K) echo $(( ${1%K} << 10 )) ;;
        *) echo "$1" ;;
    esac
}

# Stops when the work folder $1 lies inside the repository $2.
outside_repository() {  # work root
    case $1 in "$2"|"$2"/*) echo "BENCH_DIR must be outside the repository" >&2; exit 2 ;; esac
}

# The files of one kind of real content, NUL-separated, in a fixed order
# (by file name, so that the folders mix).
content_list() {  # text|binary
    case $1 in
    text) find /usr/include /usr/share/doc -type f ! -name '*.gz' ! -name '*.bz2' ! -name '*.xz' \
              ! -name '*.zst' ! -name '*.png' ! -name '*.jpg' ! -name '*.gif' ! -name '*.zip' \
              -printf '%f/%p\0' ;;
    binary) find /usr/lib -type f -name '*.so*' -printf '%f/%p\0' ;;
    mixed) content_list text | sed -z 's@^.*/\([^/]*\)$@\1&@'
           content_list binary | sed -z 's@^.*/\([^/]*\)$@\1&@' ;;
    esac | LC_ALL=C sort -z | sed -z 's@^[^/]*/@/@'
}

# FILE of BYTES bytes: the content, repeated as often as needed.
make_content() {  # kind bytes file
    content_list "$1" >"$3.list"
    [ -s "$3.list" ] || { echo "no $1 content found" >&2; exit 1; }
    : >"$3"
    while [ "$(stat -c %s "$3")" -lt "$2" ]; do
        xargs -0 cat <"$3.list" 2>/dev/null >>"$3" || true
    done
    truncate -s "$2" "$3"
    rm -f "$3.list"
}
