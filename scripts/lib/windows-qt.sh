# Qt for Windows: Debian's qt6-base source cross-built static with MinGW-w64,
# the machine's own Qt as host tools (moc, rcc, uic). Sourced by
# scripts/build-windows after scripts/lib/windows-sysroot.sh (whose private apt
# configuration fetches the source). Its cache folder is keyed by this file,
# the toolchain file, the compiler's version, the source's version and the host
# Qt's version: nothing else rebuilds it.
#
# Left out, with the reason: wintab (the Debian tarball drops it: no tablet
# events), OpenGL, SQL, network, D-Bus, printing (the window uses none of
# them). FreeType and HarfBuzz are the bundled ones, for the offscreen platform
# the tests run on. zlib is MinGW's static one: CMake would take its DLL's
# import library, which also ends in .a.

qt_source_version() {
  prepare_apt
  apt-cache "${apt_options[@]}" showsrc qt6-base | sed -n 's/^Version: //p' | sort -u -r -V | head -n1
}

qt_key() {
  local host_qt source_version
  host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  source_version=$(qt_source_version)
  if [ -z "$source_version" ]; then
    echo "build-windows: the archive lists no source of qt6-base (deb-src of $aptdir/sources.list)" >&2
    exit 1
  fi
  (cat "$root/scripts/lib/windows-qt.sh" "$toolchain" && $triple-g++-posix --version &&
    echo "qt6-base $source_version host $host_qt") | sha256sum | cut -c1-16
}

qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_pkg_config=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_icu=OFF -DFEATURE_jpeg=OFF -DFEATURE_zstd=OFF -DFEATURE_openssl=OFF
  -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_fontconfig=OFF
  -DFEATURE_harfbuzz=ON -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_zlib=ON -DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include
)

# Configured for its final place (Qt compiles its prefix into QtCore), built
# and installed in a partial folder and renamed into place when whole. One run
# builds at a time; the others wait for it.
build_qt() { # FINAL_DIR
  local final=$1 work src
  exec 8>"$cache/win-qt.lock"
  flock 8
  [ -d "$final" ] && { exec 8>&-; return; }
  rm -rf -- "$cache"/win-qt-*.partial.*
  work=$(mktemp -d "$cache/$(basename "$final").partial.XXXXXX")
  sources=$work/sources
  mkdir -p "$sources" "$work/no-pkgconfig"
  echo "Building Qt for Windows into $final (once per machine; 20 to 60 minutes)" >&2
  src=$(source_of qt6-base)
  # pkg-config would offer the machine's own Linux libraries.
  PKG_CONFIG_LIBDIR=$work/no-pkgconfig PKG_CONFIG_PATH='' \
    cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$final" "${qt_options[@]}" >"$work/configure.log" ||
    { echo "build-windows: Qt's configuration failed: $work/configure.log" >&2; exit 1; }
  # Ninja's [done/total] lines are the progress.
  cmake --build "$work/build" -j "$jobs"
  DESTDIR=$work/install cmake --install "$work/build" >/dev/null
  mv -T "$work/install$final" "$final"
  rm -rf -- "$work"
  exec 8>&-
}
