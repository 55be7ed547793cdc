# Cross-compiling TXTCEL.COM for MS-DOS with Debian's clang 14. -m16 makes
# code for real mode that uses the 386's 32-bit registers, so the program
# needs a 386 or later. The program is freestanding: the DOS build has a
# small runtime of its own (src/dos_runtime), and takes only header-only
# parts of the C++ library, whose 32-bit headers come from g++-multilib.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(TXTCEL_DOS ON)

set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_ASM_COMPILER clang-14)
set(txtcel_dos_target_flags "-m16 -march=i386")
set(CMAKE_CXX_FLAGS_INIT "${txtcel_dos_target_flags} -ffreestanding -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fno-pic -fno-stack-protector -ffunction-sections -fdata-sections")
set(CMAKE_ASM_FLAGS_INIT "${txtcel_dos_target_flags}")
# ld.lld, since GNU ld's binary output keeps every section whatever
# --gc-sections drops; the ELF file it links becomes the .COM file by
# objcopy.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -fuse-ld=lld -Wl,--gc-sections")

# A test program cannot be linked without the start-up and the linker
# script, so CMake's compiler checks build a library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
