# What the cross builds (Windows, DOS) share for their end-to-end tests: the
# tests are Linux programs, built with the host's compiler in a build of
# their own, that start the cross-built program through a wrapper (wine,
# DOSBox), and a few of the Linux end-to-end cases whose every check holds
# for the cross-built program too.
include(ExternalProject)

# Builds the host test project in SOURCE_DIR into BINARY_DIR whenever this
# build is built.
function(txtcel_add_host_tests name source_dir binary_dir)
  ExternalProject_Add(${name}
    SOURCE_DIR ${source_dir}
    BINARY_DIR ${binary_dir}
    # The host's compiler, not the cross build's.
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo
               -DTXTCEL_WARNINGS_AS_ERRORS=${TXTCEL_WARNINGS_AS_ERRORS}
               -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endfunction()

# Adds the Linux txtcel end-to-end CASES, from the host build in
# BINARY_DIR, as tests named PREFIX.txtcel_run.CASE, and appends their names
# to the list LIST_NAME.
function(txtcel_add_linux_cases binary_dir prefix list_name)
  set(names ${${list_name}})
  foreach(name ${ARGN})
    add_test(NAME ${prefix}.txtcel_run.${name}
             COMMAND ${binary_dir}/txtcel_e2e_tests --gtest_filter=txtcel_run.${name})
    list(APPEND names ${prefix}.txtcel_run.${name})
  endforeach()
  set(${list_name} ${names} PARENT_SCOPE)
endfunction()
