# Cross-build for 64-bit Windows with mingw-w64 (GCC, posix thread model, so that std::thread
# and std::mutex exist). The libraries Debian has no mingw build of are found in
# FENNOWICK_MINGW_PREFIX, which scripts/windows/deps.sh fills once.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(FENNOWICK_MINGW_PREFIX "$ENV{FENNOWICK_MINGW_PREFIX}" CACHE PATH
    "Folder of the libraries built for mingw-w64")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FENNOWICK_MINGW_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${FENNOWICK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained program: the C and C++ run-times and winpthreads linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# pkg-config reads only the .pc files of those libraries, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${FENNOWICK_MINGW_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# Debian's mingw zlib comes as a DLL and as a static archive: the program takes the archive.
set(ZLIB_LIBRARY "/usr/${MINGW_TRIPLE}/lib/libz.a" CACHE FILEPATH "zlib, linked statically")
set(ZLIB_INCLUDE_DIR "/usr/${MINGW_TRIPLE}/include" CACHE PATH "zlib's headers")
