# Outside libraries, all from Debian packages (tools/setup-debian.sh).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Boost REQUIRED COMPONENTS filesystem system thread iostreams date_time)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# PNG images of the editor (Platform/ZT_PngDecoder).
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
# The editor's drawing context and text (Platform/ZT_CairoFactory): cairo with
# its FreeType font backend, FreeType, and fontconfig for the fallback font.
pkg_check_modules(CAIROFT REQUIRED IMPORTED_TARGET cairo-ft freetype2 fontconfig)
# The editor's window (Platform/ZT_X11*): Xlib, and Xext for shared-memory
# images and input shapes.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xext)
# NKS files: libgig's RIFF module (pkg-config "gig", headers in
# /usr/include/libgig) and the header-only msgpack-cxx (target msgpackc-cxx).
pkg_check_modules(GIG REQUIRED IMPORTED_TARGET gig)
find_package(msgpack REQUIRED CONFIG)
pkg_check_modules(LIBPLIST REQUIRED IMPORTED_TARGET libplist-2.0)
# The render host: WAV files (libsndfile; it reads MIDI files itself).
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
