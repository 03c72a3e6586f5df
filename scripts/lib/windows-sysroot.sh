# The Windows libraries' sysroot: each library Debian has no MinGW build of,
# built from Debian's own source package. Sourced by scripts/build-windows,
# which keys the sysroot's cache folder by this file: a change here, and only
# here (or to the toolchain or compiler), builds a new sysroot.
# A private apt configuration in the cache that knows the source packages of
# the machine's own archive: the machine's sources list and apt state stay
# untouched.
aptdir=$cache/apt
apt_options=(
  -o Dir::Etc::SourceList="$aptdir/sources.list"
  -o Dir::Etc::SourceParts="$aptdir/sources.list.d"
  -o Dir::State::Lists="$aptdir/lists"
  -o Dir::Cache="$aptdir/cache"
  -o APT::Sandbox::User="$(id -un)"
)
# The index is fetched again when it is older than a day.
prepare_apt() {
  [ -n "$(find "$aptdir/lists/fetched" -mmin -1440 2>/dev/null)" ] && return
  mkdir -p "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
  grep -h '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    sed 's/^deb /deb-src /' >"$aptdir/sources.list" || true
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && sed 's/^Types:.*$/Types: deb-src/' "$f" >"$aptdir/sources.list.d/$(basename "$f")"
  done
  echo "Fetching the index of Debian's source packages into $aptdir" >&2
  apt-get "${apt_options[@]}" -qq update
  touch "$aptdir/lists/fetched"
}

# The archive may list a version its pool does not hold (a mirror's snapshot):
# then the other versions it lists are tried, newest first.
fetch_source() {
  local package=$1 version
  (cd "$sources" && apt-get "${apt_options[@]}" -qq source "$package" >&2 2>/dev/null) && return 0
  for version in $(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -u -r -V); do
    (cd "$sources" && apt-get "${apt_options[@]}" -qq source "$package=$version" >&2) && return 0
  done
  return 1
}

# Unpacks a Debian source package (patches applied) once; prints its folder.
source_of() {
  local package=$1 folder
  folder=$(find "$sources" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n1)
  if [ -z "$folder" ]; then
    prepare_apt
    fetch_source "$package"
    folder=$(find "$sources" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n1)
  fi
  [ -n "$folder" ] || { echo "build-windows: no source of $package" >&2; exit 1; }
  echo "$folder"
}

cmake_configure() { # NAME SOURCE_DIR [cmake options...]
  local name=$1 src=$2
  shift 2
  cmake -S "$src" -B "$work/libs/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$sysroot" \
    -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
}

cmake_library() { # NAME SOURCE_DIR [cmake options...]
  cmake_configure "$@"
  cmake --build "$work/libs/$1" -j "$jobs"
}

# Static libraries on Windows need their *_STATIC macro where they are used,
# and the libraries they use themselves on the link line: .pc files as a
# static-only sysroot wants them.
static_pc() { # FILE [CFLAGS...]
  local pc=$1
  shift
  local private
  private=$(sed -n 's/^Libs.private://p' "$pc" | tr '\n' ' ')
  sed -i -e "s|^Libs:\(.*\)$|Libs:\1 $private|" -e '/^Libs.private:/d' -e '/^Requires.private:/d' "$pc"
  [ $# -eq 0 ] || sed -i -e "s|^Cflags:\(.*\)$|Cflags:\1 $*|" "$pc"
}

build_pugixml() {
  cmake_library pugixml "$(source_of pugixml)" -DPUGIXML_BUILD_TESTS=OFF
  cmake --install "$work/libs/pugixml" >/dev/null
}

build_googletest() {
  cmake_library googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  cmake --install "$work/libs/googletest" >/dev/null
}

autotools_library() { # NAME SOURCE_DIR [configure options...]
  local name=$1 src=$2
  shift 2
  # Some source packages hold configure.ac only: Debian's build makes the script.
  [ -e "$src/configure" ] || (cd "$src" && autoreconf -fi >/dev/null 2>&1)
  mkdir -p "$work/libs/$name"
  (cd "$work/libs/$name" &&
    "$src/configure" --host=$triple --prefix="$sysroot" --disable-shared --enable-static \
      CC=$triple-gcc-posix "$@" >/dev/null &&
    make -j "$jobs" >/dev/null && make install >/dev/null)
}

# Debian's patches expect the configure script's XML_DTD, not CMake's.
build_expat() {
  local src
  src=$(source_of expat)
  [ -e "$src/expat/configure.ac" ] && src=$src/expat
  autotools_library expat "$src" --without-xmlwf --without-examples --without-tests --without-docbook
  static_pc "$sysroot/lib/pkgconfig/expat.pc" -DXML_STATIC
}

build_libsodium() {
  local src
  src=$(source_of libsodium)
  autotools_library libsodium "$src" --disable-ssp
  static_pc "$sysroot/lib/pkgconfig/libsodium.pc" -DSODIUM_STATIC
}

# libcurl with Windows' own TLS (Schannel): no OpenSSL in the upload chain.
build_curl() {
  cmake_library curl "$(source_of curl)" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON \
    -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DENABLE_UNICODE=ON -DENABLE_MANUAL=OFF
  cmake --install "$work/libs/curl" >/dev/null
}

# The support bundle's zip writer: deflate through zlib (Debian's MinGW build),
# nothing else.
build_libarchive() {
  local options=() feature
  for feature in MBEDTLS NETTLE OPENSSL LIBB2 LZ4 LZO LZMA ZSTD BZip2 LIBXML2 EXPAT PCREPOSIX \
    PCRE2POSIX LIBGCC CNG TAR CPIO CAT XATTR ACL ICONV TEST WERROR; do
    options+=("-DENABLE_$feature=OFF")
  done
  cmake_configure libarchive "$(source_of libarchive)" -DENABLE_ZLIB=ON -DPOSIX_REGEX_LIB=NONE "${options[@]}"
  cmake --build "$work/libs/libarchive" --target archive_static -j "$jobs"
  local src
  src=$(source_of libarchive)
  install -m 644 "$work/libs/libarchive/libarchive/libarchive_static.a" "$sysroot/lib/libarchive.a"
  install -m 644 "$src/libarchive/archive.h" "$src/libarchive/archive_entry.h" "$sysroot/include/"
  cat >"$sysroot/lib/pkgconfig/libarchive.pc" <<EOF
prefix=$sysroot
Name: libarchive
Description: library that can create and read several streaming archive formats
Version: $(sed -n 's/^#define ARCHIVE_VERSION_ONLY_STRING "\(.*\)"/\1/p' "$src/libarchive/archive.h")
Cflags: -I\${prefix}/include -DLIBARCHIVE_STATIC
Libs: -L\${prefix}/lib -larchive -lz -lbcrypt
EOF
}

# Built in a folder of its own, its paths rewritten to the final place and
# renamed into place when whole, so that a killed run never leaves a sysroot
# that looks complete. One run builds it at a time; the others wait for it.
build_sysroot() {
  exec 9>"$cache/win-sysroot.lock"
  flock 9
  [ -d "$final_sysroot" ] && return
  rm -rf -- "$cache"/win-sysroot-*.partial.*
  work=$(mktemp -d "$cache/win-sysroot-$key.partial.XXXXXX")
  sysroot=$work/sysroot
  sources=$work/sources
  export K4_SYSROOT=$sysroot
  mkdir -p "$sysroot/lib/pkgconfig" "$sysroot/include" "$sources"
  build_pugixml
  build_googletest
  build_expat
  build_libsodium
  build_curl
  build_libarchive
  grep -rlI --null -- "$sysroot" "$sysroot" | xargs -0 -r sed -i "s|$sysroot|$final_sysroot|g"
  mv -T "$sysroot" "$final_sysroot"
  rm -rf -- "$work"
}
