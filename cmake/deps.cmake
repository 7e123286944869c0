# zlib: Debian's static mingw build. Name the archive itself so the import library is never chosen.
find_library(BORVANE_ZLIB NAMES libz.a REQUIRED)
find_path(BORVANE_ZLIB_INCLUDE zlib.h REQUIRED)
add_library(zlib_static STATIC IMPORTED)
set_target_properties(zlib_static PROPERTIES
  IMPORTED_LOCATION ${BORVANE_ZLIB}
  INTERFACE_INCLUDE_DIRECTORIES ${BORVANE_ZLIB_INCLUDE})

# A library that scripts/install-deps.sh built into DIR (DIR/lib/ARCHIVE, DIR/include), as the
# imported target NAME; WHAT names it when it is missing.
function(borvane_import_built_library name dir archive what)
  if(NOT EXISTS ${dir}/lib/${archive})
    message(FATAL_ERROR "${what} for ${BORVANE_ARCH} is missing: run scripts/install-deps.sh")
  endif()
  add_library(${name} STATIC IMPORTED)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION ${dir}/lib/${archive}
    INTERFACE_INCLUDE_DIRECTORIES ${dir}/include)
endfunction()

# zlib's decoder alone, built for size and without gzip support from Debian's zlib source package
# by scripts/install-deps.sh: the installation program links it instead (it only inflates zlib
# streams): 23 KB less in the i686 program than the prebuilt library, which is built for speed.
borvane_import_built_library(zlib_inflate ${BORVANE_DEPS}/zlib-inflate-os-nogzip-${BORVANE_ARCH}
                             libzinflate.a "zlib's decoder")

# libbzip2: built from Debian's source package by scripts/install-deps.sh, with BZ_NO_STDIO.
borvane_import_built_library(bzip2_static ${BORVANE_DEPS}/libbz2-${BORVANE_ARCH} libbz2.a libbz2)
set_property(TARGET bzip2_static PROPERTY INTERFACE_COMPILE_DEFINITIONS BZ_NO_STDIO)
# Built without stdio, the library calls the program's bz_internal_error: every program that
# links libbzip2 gets the one definition from this library, linked right behind it.
add_library(bzip2_hook STATIC ${CMAKE_CURRENT_LIST_DIR}/bzip2_hook.c)
target_compile_options(bzip2_hook PRIVATE -Os -ffunction-sections -fno-asynchronous-unwind-tables)
set_property(TARGET bzip2_static PROPERTY INTERFACE_LINK_LIBRARIES bzip2_hook)
