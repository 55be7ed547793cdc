# The DOS build: TXTCEL.COM alone, from txtcel's own sources, on the DOS
# platform layer and the runtime in src/dos_runtime. Everything it holds
# lives in one 64 KiB segment, laid out by src/dos_runtime/com.ld; the link
# fails when the program and its buffers do not fit.
enable_language(ASM)
find_program(TXTCEL_OBJCOPY NAMES llvm-objcopy-14 objcopy REQUIRED)

set(txtcel_dos_linker_script ${CMAKE_CURRENT_SOURCE_DIR}/src/dos_runtime/com.ld)
add_library(txtcel_dos_runtime STATIC
  src/dos_runtime/command_tail.cc
  src/dos_runtime/library_hooks.cc
  src/dos_runtime/memory.cc
  src/dos_runtime/start.S
  src/dos_runtime/start.cc)
target_include_directories(txtcel_dos_runtime PUBLIC src)
target_link_libraries(txtcel_dos_runtime PUBLIC txtcel_warnings)
target_link_options(txtcel_dos_runtime INTERFACE -Wl,-T,${txtcel_dos_linker_script})

add_library(txtcel_dos_platform STATIC
  src/platform/device_names.cc
  src/platform/dos_calls.cc
  src/platform/file_dos.cc
  src/platform/name_units_bytes.cc)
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

add_executable(txtcel
  src/conversion/buffer_sizes_dos.cc
  src/conversion/byte_buffer.cc
  src/conversion/cell_kernels.cc
  src/conversion/convert.cc
  src/conversion/dos_text.cc
  src/conversion/screen.cc
  src/conversion/screen_output.cc
  src/front_end/driver.cc
  src/front_end/main.cc
  src/front_end/messages.cc
  src/front_end/output_name.cc)
target_include_directories(txtcel PRIVATE src)
txtcel_dos_program(txtcel TXTCEL.COM)

# The benchmark's programs (see bench/run-dos-bench): a copy through a buffer
# of TXTCEL.COM's output size, and a clock.
add_executable(dos_copy bench/dos_copy.cc src/conversion/buffer_sizes_dos.cc
                        src/conversion/byte_buffer.cc)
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
