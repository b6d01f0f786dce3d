# libdeflate's CRC-32 for pixvet2.exe, built from Debian's source package
# (tools/lib.sh unpacks it; PIXVET_MINGW_DEFLATE_SOURCE names the tree) with
# the same MinGW-w64 toolchain, as a static archive: Debian has none for
# MinGW. Its release has a Makefile and no CMake build, so the CRC and what
# it needs (the processor's features, the library's own helpers) are
# compiled here as a library of ours rather than through pixvet_mingw_library.
enable_language(C)
set(PIXVET_DEFLATE_LIB ${PIXVET_MINGW_DEFLATE_SOURCE}/lib)
add_library(pixvet_deflate STATIC ${PIXVET_DEFLATE_LIB}/crc32.c ${PIXVET_DEFLATE_LIB}/utils.c
            ${PIXVET_DEFLATE_LIB}/x86/cpu_features.c)
target_include_directories(pixvet_deflate PUBLIC ${PIXVET_MINGW_DEFLATE_SOURCE})
target_compile_options(pixvet_deflate PRIVATE -O2 -w)
