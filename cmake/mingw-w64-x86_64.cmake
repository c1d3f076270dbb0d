# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the
# posix thread model, which brings std::thread and clock_gettime through
# winpthreads). Test programs run through wine, so ctest and
# gtest_discover_tests work on the build machine as they do natively.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FILECLERK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FILECLERK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FILECLERK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${FILECLERK_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${FILECLERK_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${FILECLERK_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

# Headers and libraries come from the mingw sysroot only; programs that run
# during the build (cmake, python3, wine) come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${FILECLERK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(FILECLERK_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FILECLERK_WINE})
