# Outside libraries, all from Debian packages (tools/setup-debian.sh).
include(${CMAKE_CURRENT_LIST_DIR}/ModuleLinks.cmake)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Boost REQUIRED COMPONENTS filesystem system thread date_time)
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

# What the plug-in modules carry (cmake/ModuleLinks.cmake). Debian's static
# archives are position-independent, yet some are compiled for programs
# (-fPIE): they address data of the C or C++ runtime directly (libpng16.a:
# stderr; Boost.Filesystem, Thread and IOStreams: std::nothrow and typeinfo
# of libstdc++), which a shared module cannot do; the linker refuses them.
# Those are carried as shared objects, like the libraries Debian ships only
# that way. The archives that go into the modules:
zt_static_variant(ZLIB::ZLIB libz.a)
zt_static_variant(PkgConfig::FFTW3F libfftw3f.a LINK m)
zt_static_variant(PkgConfig::UTF8PROC libutf8proc.a)
zt_static_variant(SQLite::SQLite3 libsqlite3.a LINK m ${CMAKE_DL_LIBS} Threads::Threads)
zt_static_variant(Boost::system libboost_system.a)
zt_static_variant(Boost::date_time libboost_date_time.a)
# fmt has no archive. Its compiled part is built once, in zt_frame
# (ZentrixFrame/ZT_FmtLibrary.cpp, from fmt's own implementation header),
# and the libraries use fmt's headers as its target describes them, without
# libfmt.so. (Header-only fmt added 2.5 s per formatting unit to the
# release build and 5.5 s to the sanitizer build, in about 25 units.)
add_library(zt_fmt_headers INTERFACE IMPORTED GLOBAL)
foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS
                 INTERFACE_COMPILE_FEATURES)
  get_target_property(value fmt::fmt ${property})
  set_property(TARGET zt_fmt_headers PROPERTY ${property} ${value})
endforeach()
zt_replace_dependency(fmt::fmt zt_fmt_headers)
# The libraries a module that needs them carries as copies beside it:
# those without an archive, and those whose archive a module cannot take.
zt_shared_only(PkgConfig::GIG PkgConfig::LIBPLIST PkgConfig::LIBZIP PkgConfig::SNDFILE
               PkgConfig::PNG Boost::filesystem Boost::thread)
