# The sources of src/, each named here and nowhere else: the builds for
# POSIX, Windows and DOS and the tests take them from these lists, and
# scripts/check-sources checks that every file of src/ but the headers is
# named once. A new file goes in its group, one line a file, kept in order.
#
# A group's files become absolute paths, so that a target in any directory
# of the build (the tests' too) can compile them.
function(txtcel_sources group)
  set(files ${ARGN})
  list(TRANSFORM files PREPEND ${PROJECT_SOURCE_DIR}/)
  set(${group} ${files} PARENT_SCOPE)
endfunction()

# --- txtcel

# The conversion and the front end, the same on every system, DOS's too:
# TXTCEL.COM, the host's library and the DOS layer's tests compile them all.
# A new file of txtcel's goes here (in txtcel_library_sources below if
# TXTCEL.COM has no use for it). The buffer that a run reads into and writes
# from is a group of its own, which the DOS benchmark's copy takes alone.
txtcel_sources(txtcel_byte_buffer_sources
  src/conversion/byte_buffer.cc)
txtcel_sources(txtcel_conversion_own_sources
  src/conversion/cell_kernels.cc
  src/conversion/convert.cc
  src/conversion/dos_text.cc
  src/conversion/screen.cc
  src/conversion/screen_output.cc
  src/front_end/driver.cc
  src/front_end/messages.cc
  src/front_end/output_name.cc)
set(txtcel_conversion_sources ${txtcel_byte_buffer_sources} ${txtcel_conversion_own_sources})
# The cell kernel for AVX2, on x86-64 only; each directory that compiles it
# compiles it with -mavx2.
txtcel_sources(txtcel_avx2_sources
  src/conversion/cell_kernels_avx2.cc)
# The sizes of the buffers: the host's, and DOS's, which fit one segment.
txtcel_sources(txtcel_host_buffer_sizes_sources
  src/conversion/buffer_sizes.cc)
txtcel_sources(txtcel_dos_buffer_sizes_sources
  src/conversion/buffer_sizes_dos.cc)
# What the host's library holds beyond txtcel's needs, for scrtool, the
# fuzz targets and the tests: the UTF-8 reader, the glyph tables and the
# formats. TXTCEL.COM has none of it.
txtcel_sources(txtcel_library_sources
  src/conversion/utf8_text.cc
  src/formats/ansi_reader.cc
  src/formats/ansi_sequences.cc
  src/formats/ansi_writer.cc
  src/formats/artworx.cc
  src/formats/ice_draw.cc
  src/formats/colour_codes.cc
  src/formats/avatar.cc
  src/formats/sauce.cc
  src/formats/tundra.cc
  src/formats/xbin.cc
  src/glyphs/glyphs.cc)
# The programs' main: Windows hands over the arguments in UTF-16 only to
# wmain, in main_windows.cc.
txtcel_sources(txtcel_main_sources
  src/front_end/main.cc)
txtcel_sources(txtcel_windows_main_sources
  src/front_end/main_windows.cc)

# --- The platform layer, each system's (chosen below)

# Parts that two systems share: the reserved device names of Windows and
# DOS, and names as bytes, as POSIX and DOS have them.
txtcel_sources(txtcel_device_names_sources
  src/platform/device_names.cc)
txtcel_sources(txtcel_byte_names_sources
  src/platform/name_units_bytes.cc)
txtcel_sources(txtcel_posix_own_sources
  src/platform/file_posix.cc
  src/platform/name_parts_posix.cc)
txtcel_sources(txtcel_windows_own_sources
  src/platform/file_windows.cc
  src/platform/name_parts_windows.cc
  src/platform/name_units_windows.cc
  src/platform/windows_names.cc)
txtcel_sources(txtcel_dos_own_sources
  src/platform/file_dos.cc)
# DOS's services are interrupt calls, which only DOS can take: the DOS
# layer's tests put a fake DOS in their place.
txtcel_sources(txtcel_dos_calls_sources
  src/platform/dos_calls.cc)
set(txtcel_posix_platform_sources ${txtcel_posix_own_sources} ${txtcel_byte_names_sources})
set(txtcel_windows_platform_sources ${txtcel_windows_own_sources} ${txtcel_device_names_sources})
set(txtcel_dos_file_layer_sources ${txtcel_dos_own_sources} ${txtcel_device_names_sources}
    ${txtcel_byte_names_sources})

# --- The DOS runtime: the start-up, its splitting of the command tail (plain
# C++, which the unit tests test on the host too), the heap and the hooks of
# the C++ library.
txtcel_sources(txtcel_command_tail_sources
  src/dos_runtime/command_tail.cc)
txtcel_sources(txtcel_dos_runtime_own_sources
  src/dos_runtime/library_hooks.cc
  src/dos_runtime/memory.cc
  src/dos_runtime/start.S
  src/dos_runtime/start.cc)
set(txtcel_dos_runtime_sources ${txtcel_command_tail_sources} ${txtcel_dos_runtime_own_sources})

# --- scrtool

# Its library, which its tests link too: a new file of scrtool's goes here,
# or with png's where it needs the drawing library. png's files are built
# where the build has png, png_unavailable.cc where it has not.
txtcel_sources(scrtool_library_sources
  src/scrtool/ansi.cc
  src/scrtool/ansi_canvas.cc
  src/scrtool/artworx_reader.cc
  src/scrtool/attribute.cc
  src/scrtool/avatar_canvas.cc
  src/scrtool/bin.cc
  src/scrtool/cell_readers.cc
  src/scrtool/ice_draw_reader.cc
  src/scrtool/make.cc
  src/scrtool/many_files.cc
  src/scrtool/sauce.cc
  src/scrtool/scrtool.cc
  src/scrtool/screen_formats.cc
  src/scrtool/screen_layout.cc
  src/scrtool/screen_source.cc
  src/scrtool/show.cc
  src/scrtool/streams.cc
  src/scrtool/subcommand_table.cc
  src/scrtool/text.cc
  src/scrtool/tundra_reader.cc
  src/scrtool/xbin.cc)
txtcel_sources(scrtool_png_sources
  src/scrtool/ansilove_loader.cc
  src/scrtool/drawing_ahead.cc
  src/scrtool/picture_drawing.cc
  src/scrtool/picture_limits.cc
  src/scrtool/png.cc
  src/scrtool/worker_pool.cc)
txtcel_sources(scrtool_png_unavailable_sources
  src/scrtool/png_unavailable.cc)
# The program's own files beside its main (its operator new), which the
# tests do not link.
txtcel_sources(scrtool_program_sources
  src/scrtool/memory.cc)
txtcel_sources(scrtool_main_sources
  src/scrtool/main.cc)
txtcel_sources(scrtool_windows_main_sources
  src/scrtool/main_windows.cc)

# --- What this build's system takes: its platform layer, its buffer sizes
# and its main.
if(TXTCEL_DOS)
  set(txtcel_platform_sources ${txtcel_dos_file_layer_sources} ${txtcel_dos_calls_sources})
  set(txtcel_buffer_sizes_sources ${txtcel_dos_buffer_sizes_sources})
  set(txtcel_system_main_sources ${txtcel_main_sources})
elseif(WIN32)
  set(txtcel_platform_sources ${txtcel_windows_platform_sources})
  set(txtcel_buffer_sizes_sources ${txtcel_host_buffer_sizes_sources})
  set(txtcel_system_main_sources ${txtcel_windows_main_sources})
  set(scrtool_system_main_sources ${scrtool_windows_main_sources})
else()
  set(txtcel_platform_sources ${txtcel_posix_platform_sources})
  set(txtcel_buffer_sizes_sources ${txtcel_host_buffer_sizes_sources})
  set(txtcel_system_main_sources ${txtcel_main_sources})
  set(scrtool_system_main_sources ${scrtool_main_sources})
endif()
