# Helpers shared by every folder of the project.
#
# Each subsystem folder builds one position-independent OBJECT library; a
# consumer (a model library, a test, a program) lists every subsystem it needs
# directly, because CMake links an object library's objects only into targets
# that name it themselves: that keeps each subsystem linked whole and once.

# Warnings for our own code only; third-party code (GoogleTest) keeps its flags.
add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra>)
if(QV_WERROR)
  target_compile_options(qv_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX,C>:-Werror>)
endif()

add_library(qv_sanitize INTERFACE)
if(QV_SANITIZE)
  set(sanitize_flags -fsanitize=${QV_SANITIZERS} -fno-omit-frame-pointer)
  if(QV_SANITIZERS MATCHES "undefined")
    list(APPEND sanitize_flags -fno-sanitize-recover=undefined)
  endif()
  target_compile_options(qv_sanitize INTERFACE ${sanitize_flags})
  target_link_options(qv_sanitize INTERFACE -fsanitize=${QV_SANITIZERS})
endif()

if(CMAKE_CROSSCOMPILING)
  include(WinePrefix)
endif()

if(WIN32)
  # One self-contained binary per deliverable: no libstdc++/libgcc/winpthread DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# Every binary of a tree without sanitizers (the release trees, linux and
# windows) is built as a Linux distribution builds its packages: the checker
# reads files from anywhere, and the models run inside someone else's
# simulator. Position-independent executables, so that the system places
# their code at a random address (on Windows every image is marked
# DYNAMIC_BASE, HIGH_ENTROPY_VA and NX_COMPAT, which this linker does by
# default and the options below say outright); a stack protector
# in each function with an array or an address taken; the C library's
# checked string and memory functions (_FORTIFY_SOURCE=2, which needs
# optimisation, so only in the optimised configurations, and is undefined
# first, as a compiler may predefine it); on Linux, relocations read-only
# once the program has started and every symbol bound at start (full RELRO
# and BIND_NOW). The stack protector goes on the link line too: mingw-w64
# links its run-time (libssp, statically here) only then. The sanitizer trees
# have their own run-time checks, which the checked functions would bypass.
if(NOT QV_SANITIZE)
  if(NOT WIN32)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES C CXX)
  endif()
  set(qv_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  add_compile_options(
    $<$<COMPILE_LANGUAGE:C,CXX>:-fstack-protector-strong>
    "$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,${qv_optimised}>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-fstack-protector-strong)
  if(WIN32)
    add_link_options(LINKER:--dynamicbase,--high-entropy-va,--nxcompat)
  else()
    add_link_options(LINKER:-z,relro,-z,now)
  endif()
endif()

# Every subsystem's headers are reachable from everywhere by their plain names.
add_library(qv_includes INTERFACE)
target_include_directories(qv_includes INTERFACE
  ${CMAKE_SOURCE_DIR}/runtime
  ${CMAKE_SOURCE_DIR}/blocks
  ${CMAKE_SOURCE_DIR}/amiparam
  ${CMAKE_SOURCE_DIR}/IbisParser
  ${CMAKE_SOURCE_DIR}/source/common)

# qv_hide_symbols(<target>): on Linux, what the target compiles is hidden from
# the dynamic symbol table unless its source marks it for export (the
# IBIS-AMI functions, the version banner, the checker's interface), inline
# functions and template instances included. Windows exports only what is
# marked in any case.
function(qv_hide_symbols target)
  if(NOT WIN32)
    set_target_properties(${target} PROPERTIES
      C_VISIBILITY_PRESET hidden
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()

# qv_object_library(NAME <name> SOURCES ... [OWN_HEADERS_ONLY])
# The folder's sources are listed by name, so that a new source is built only
# once it is listed. They see every subsystem's headers, or with
# OWN_HEADERS_ONLY only their own folder's (and the standard library's): a
# folder that the others build on and that must not reach back into them
# does not compile when it includes one of their headers.
function(qv_object_library)
  cmake_parse_arguments(A "OWN_HEADERS_ONLY" "NAME" "SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    message(FATAL_ERROR "qv_object_library(${A_NAME}): list the folder's sources under SOURCES")
  endif()
  add_library(${A_NAME} OBJECT ${A_SOURCES})
  set_target_properties(${A_NAME} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  qv_hide_symbols(${A_NAME})
  if(A_OWN_HEADERS_ONLY)
    target_include_directories(${A_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${A_NAME} PUBLIC qv_warnings qv_sanitize)
  else()
    target_link_libraries(${A_NAME} PUBLIC qv_includes qv_warnings qv_sanitize)
  endif()
endfunction()

# qv_sources_of(<variable> <target>): the target's sources as full paths, for
# a program that compiles another folder's sources itself (the fuzz targets),
# so that their list is written once, in that folder.
function(qv_sources_of variable target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(paths)
  foreach(source IN LISTS sources)
    if(IS_ABSOLUTE ${source})
      list(APPEND paths ${source})
    else()
      list(APPEND paths ${dir}/${source})
    endif()
  endforeach()
  set(${variable} ${paths} PARENT_SCOPE)
endfunction()

# GoogleTest: the installed package of the platform being built for when
# there is one (Debian's libgtest-dev for the Linux trees); otherwise, as for
# the Windows cross build, which finds no Windows GoogleTest installed, built
# here from its sources with our compiler and flags. Either way the tests
# link GTest::gtest and GTest::gtest_main.
find_package(GTest QUIET)
if(NOT TARGET GTest::gtest_main)
  set(QV_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built here when no installed GoogleTest fits the target")
  if(NOT EXISTS ${QV_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest not found: install Debian's libgtest-dev and googletest "
                        "packages, or set QV_GTEST_SOURCE_DIR to GoogleTest's sources")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${QV_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
  set_target_properties(gtest gtest_main PROPERTIES
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/archive)
  if(QV_SANITIZE)
    target_link_libraries(gtest PUBLIC qv_sanitize)
  endif()
  # Recent GoogleTest sources name their targets so themselves.
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
include(GoogleTest)

# qv_add_gtest(NAME <name> SOURCES ... [LIBS ...] [LABELS ...] [WORKING_DIRECTORY <dir>]
#   [ENVIRONMENT <VAR=value>])
# One test program; each of its test cases is a CTest test of its own, named
# <name>.<Suite>.<Case> (a value-parameterised case by its generated name,
# without gtest's printout of the value), with the program's labels,
# environment and working directory. Label "unit" (default) is what the
# sanitizer build runs; "e2e" tests load the model libraries through the host
# program. The cases are listed by running the program right after the build,
# in the cross build under the emulator (wine), as each case then runs.
function(qv_add_gtest)
  cmake_parse_arguments(A "" "NAME;WORKING_DIRECTORY;ENVIRONMENT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} GTest::gtest_main GTest::gtest qv_warnings
                                          qv_sanitize)
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  # The cases' properties, set by a file of their own that CTest reads after
  # the listing of the cases: gtest_discover_tests would hand them on as one
  # flat list, which reads a second label as a property's name.
  set(properties " LABELS [==[${A_LABELS}]==]")
  if(A_ENVIRONMENT)
    string(APPEND properties " ENVIRONMENT [==[${A_ENVIRONMENT}]==]")
  endif()
  if(CMAKE_CROSSCOMPILING)
    set_target_properties(${A_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${QV_GTEST_EMULATOR}")
    add_dependencies(${A_NAME} qv_wine_prefix)
    string(APPEND properties " FIXTURES_REQUIRED qv_wine_server")
  endif()
  gtest_discover_tests(${A_NAME}
    TEST_PREFIX ${A_NAME}.
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${A_WORKING_DIRECTORY}
    DISCOVERY_TIMEOUT 120)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_properties.cmake)
  file(WRITE ${file} "if(${A_NAME}_TESTS)\n"
    "  set_tests_properties(\${${A_NAME}_TESTS} PROPERTIES${properties})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# qv_add_benchmark(NAME <name> SOURCES ... [LIBS ...]): Linux release only.
function(qv_add_benchmark)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} benchmark::benchmark qv_warnings)
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# qv_model_library(NAME <name> SOURCES ... LIBS <object libs>)
# A deliverable: <name>.so in lib/ on Linux, <name>.dll in lib/ on Windows with
# the version resource. On Windows only what is marked for export is exported
# (the IBIS-AMI functions). On Linux the library exports the IBIS-AMI
# functions, the version banner and the checker's entry points and switch
# setters, and nothing else: its code is compiled hidden, and the version
# script source/common/exports.map makes everything not on its list local,
# also what no compiler flag hides (instances of the standard library's
# templates). Calls inside a Linux library bind to its own definitions
# (-Bsymbolic-functions): no indirection through the procedure linkage table
# (on every block firing, in the redrivers), and a host that defines
# functions of the same names cannot capture the library's calls.
function(qv_model_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  set(extra)
  if(WIN32)
    list(APPEND extra ${CMAKE_SOURCE_DIR}/source/common/version.rc)
  endif()
  add_library(${A_NAME} SHARED ${A_SOURCES} ${extra})
  qv_hide_symbols(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} qv_warnings qv_sanitize)
  if(NOT WIN32)
    set(map ${CMAKE_SOURCE_DIR}/source/common/exports.map)
    target_link_options(${A_NAME} PRIVATE -Wl,--version-script=${map} -Wl,-Bsymbolic-functions)
    set_property(TARGET ${A_NAME} APPEND PROPERTY LINK_DEPENDS ${map})
  endif()
  set_target_properties(${A_NAME} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  # Under the sanitizers the runtime comes from the loading program, so the
  # library is left with undefined sanitizer symbols on purpose.
  if(NOT WIN32 AND NOT QV_SANITIZE)
    target_link_options(${A_NAME} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# qv_add_python_test(NAME <name> COMMAND <script> [args...] [PYTHON <interpreter>]
#   [LABELS <label>...])
# Checks written in Python (generators, netlists, filter designs) are the same
# on every platform, so they run once, in the Linux release tree only (label
# "python" unless given). They import the project's modules from the source
# tree, so they write no bytecode, whatever the environment says: -B for the
# test, the variable for the interpreters it starts.
function(qv_add_python_test)
  cmake_parse_arguments(A "" "NAME;PYTHON" "COMMAND;LABELS" ${ARGN})
  if(WIN32 OR QV_SANITIZE)
    return()
  endif()
  if(NOT A_PYTHON)
    set(A_PYTHON python3)
  endif()
  if(NOT A_LABELS)
    set(A_LABELS python)
  endif()
  add_test(NAME ${A_NAME} COMMAND ${A_PYTHON} -B ${A_COMMAND})
  set_tests_properties(${A_NAME} PROPERTIES LABELS "${A_LABELS}" ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endfunction()
