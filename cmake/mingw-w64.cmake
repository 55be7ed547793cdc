# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers.
# They are the posix thread model's: GCC's win32 model has no std::mutex or
# std::thread, and GoogleTest needs them. The programs run on Linux under
# wine, which CTest puts in front of every test program built here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries, headers and packages for Windows come from the compiler's own
# tree; programs that run during the build are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC keeps 32-byte AVX values on the stack with aligned moves, assuming an
# alignment that Windows does not give the stack; the assembler makes every
# aligned vector move an unaligned one, which costs nothing on aligned data.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# CLI11 is headers only, the same for every system, but Debian keeps it
# among the host's headers, which a cross build must not see. The build
# gets a folder holding CLI11 alone, copied from the host's with its
# package files, as one more root to find packages in.
set(TXTCEL_HOST_CLI11 /usr CACHE PATH "The prefix of the host's CLI11 (include/CLI, share/cmake/CLI11)")
get_property(txtcel_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT txtcel_in_try_compile AND EXISTS ${TXTCEL_HOST_CLI11}/share/cmake/CLI11/CLI11Config.cmake)
  set(txtcel_cli11_root ${CMAKE_BINARY_DIR}/cli11-root)
  file(COPY ${TXTCEL_HOST_CLI11}/include/CLI DESTINATION ${txtcel_cli11_root}/usr/include)
  file(COPY ${TXTCEL_HOST_CLI11}/share/cmake/CLI11 DESTINATION ${txtcel_cli11_root}/usr/share/cmake)
  list(APPEND CMAKE_FIND_ROOT_PATH ${txtcel_cli11_root})
endif()

# Each test program runs under wine. Its environment (a prefix of its own,
# quiet and without a debugger) is set up by scripts/with-wine.
find_program(TXTCEL_WINE wine)
if(TXTCEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TXTCEL_WINE})
endif()
