# The DOS build: TXTCEL.COM alone, from txtcel's own sources, on the DOS
# platform layer and the runtime in src/dos_runtime. Everything it holds
# lives in one 64 KiB segment, laid out by src/dos_runtime/com.ld; the link
# fails when the program and its buffers do not fit.
enable_language(ASM)
find_program(TXTCEL_OBJCOPY NAMES llvm-objcopy-14 objcopy REQUIRED)

set(txtcel_dos_linker_script ${CMAKE_CURRENT_SOURCE_DIR}/src/dos_runtime/com.ld)
add_library(txtcel_dos_runtime STATIC ${txtcel_dos_runtime_sources})
target_include_directories(txtcel_dos_runtime PUBLIC src)
target_link_libraries(txtcel_dos_runtime PUBLIC txtcel_warnings)
target_link_options(txtcel_dos_runtime INTERFACE -Wl,-T,${txtcel_dos_linker_script})

add_library(txtcel_dos_platform STATIC ${txtcel_platform_sources})
target_include_directories(txtcel_dos_platform PUBLIC src)
target_link_libraries(txtcel_dos_platform PUBLIC txtcel_warnings)

# Makes the DOS program `name` (an 8.3 name, upper case) from the target
# `target`, an ELF file linked at 0x100.
function(txtcel_dos_program target name)
  target_link_libraries(${target} PRIVATE txtcel_dos_platform txtcel_dos_runtime)
  set_target_properties(${target} PROPERTIES SUFFIX .elf LINK_DEPENDS ${txtcel_dos_linker_script})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${TXTCEL_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${CMAKE_CURRENT_BINARY_DIR}/${name}
    COMMENT "Writing ${name}"
    VERBATIM)
endfunction()

add_executable(txtcel ${txtcel_conversion_sources} ${txtcel_buffer_sizes_sources}
               ${txtcel_system_main_sources})
target_include_directories(txtcel PRIVATE src)
txtcel_dos_program(txtcel TXTCEL.COM)

# The benchmark's programs (see bench/run-dos-bench): a copy through a buffer
# of TXTCEL.COM's output size, and a clock.
add_executable(dos_copy bench/dos_copy.cc ${txtcel_buffer_sizes_sources} ${txtcel_byte_buffer_sources})
target_include_directories(dos_copy PRIVATE src)
txtcel_dos_program(dos_copy SCRCOPY.COM)
add_executable(dos_ticks bench/dos_ticks.cc)
target_include_directories(dos_ticks PRIVATE src)
txtcel_dos_program(dos_ticks TICKS.COM)

# Its end-to-end tests run TXTCEL.COM in DOSBox.
if(TXTCEL_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/dos)
endif()
