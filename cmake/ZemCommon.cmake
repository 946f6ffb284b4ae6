# Flags, sanitizers and helpers shared by every target.

find_program(ZEM_CCACHE ccache)
if(ZEM_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${ZEM_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${ZEM_CCACHE}")
endif()

set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Our own code gets warnings; third-party sources are compiled without them.
add_library(zem_warnings INTERFACE)
target_compile_options(zem_warnings INTERFACE -Wall -Wextra)

# ZEM_SANITIZE=ON: address + undefined; ZEM_SANITIZE=thread: ThreadSanitizer alone (it cannot be
# combined with the address sanitizer). Either tree leaves out the programs that bring their own.
if(ZEM_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(ZEM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(GTest REQUIRED)
include(GoogleTest)
find_package(Threads REQUIRED)

# A display name that Xlib refuses without trying to connect anywhere.
set(ZEM_NO_DISPLAY ":none")

# zem_add_test(NAME SOURCES ... LIBS ... [GUI] [LABELS ...] [DEFINITIONS ...] [DEPENDS ...])
# One gtest executable; its cases are registered with ctest one by one. DEFINITIONS are
# compile definitions of the test, DEPENDS targets built before it (a module it loads, a file
# it reads). GUI tests are labelled "gui", the others "nongui". With ZEM_TESTS
# off the program is still defined (others may name it) but not built by default nor registered.
function(zem_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;LABELS;DEFINITIONS;DEPENDS" ${ARGN})
  if(T_GUI AND NOT ZEM_GUI)
    return()
  endif()
  if(ZEM_TESTS)
    add_executable(${name} ${T_SOURCES})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} zem_warnings GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(T_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  set(labels ${T_LABELS})
  if(T_GUI)
    list(APPEND labels gui)
    set(environment)
  else()
    list(APPEND labels nongui)
    # JUCE opens display :0 when DISPLAY is unset, and Xlib ends the process when that server
    # goes away (another program's Xvfb that ends): a non-GUI test gets a display name that
    # names no server.
    set(environment ENVIRONMENT "DISPLAY=${ZEM_NO_DISPLAY}")
  endif()
  if(NOT ZEM_TESTS)
    return()
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES LABELS "${labels}" ${environment}
    DISCOVERY_TIMEOUT 60)
endfunction()

# zem_sources_without_tests(out dir): the .cpp files below `dir`, leaving out those in any "tests"
# folder below it. Matched on the path relative to `dir`, so a clone that lies inside a folder
# named "tests" builds all the same.
function(zem_sources_without_tests out dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE "${dir}" "${dir}/*.cpp")
  list(FILTER files EXCLUDE REGEX "(^|/)tests/")
  list(TRANSFORM files PREPEND "${dir}/")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Export only the listed symbols from a shared library.
function(zem_export_only target)
  set(map "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
  set(body "{\n  global:\n")
  foreach(sym ${ARGN})
    string(APPEND body "    ${sym};\n")
  endforeach()
  string(APPEND body "  local: *;\n};\n")
  file(WRITE "${map}" "${body}")
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}" -Wl,--no-undefined)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
endfunction()

# zem_add_tests_in(DIR PREFIX LIBS ... [GUI] [LABELS ...] [DEFINITIONS ...] [DEPENDS ...]):
# one test program per DIR/*.cpp file, named PREFIX_<file stem>, so a broken or slow test file
# never holds back the others; the options are zem_add_test's, given to every program.
function(zem_add_tests_in dir prefix)
  cmake_parse_arguments(T "GUI" "" "LIBS;LABELS;DEFINITIONS;DEPENDS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(args)
  if(T_GUI)
    set(args GUI)
  endif()
  foreach(f ${files})
    get_filename_component(stem ${f} NAME_WE)
    zem_add_test(${prefix}_${stem} SOURCES ${f} LIBS ${T_LIBS} LABELS ${T_LABELS}
      DEFINITIONS ${T_DEFINITIONS} DEPENDS ${T_DEPENDS} ${args})
  endforeach()
endfunction()
