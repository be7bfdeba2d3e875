# The kinds of target. Each takes the sources of the calling folder unless SOURCES names them, and
# links the platform and whatever LINKS names.

include(${CMAKE_CURRENT_LIST_DIR}/test_discovery.cmake)
include(CMakePackageConfigHelpers)

# The installed tree: programs in bin/; the shared libraries (the platform's, the driver's, the
# launcher's), the modules, their windows and their class lists in lib/; the platform's headers in include/tillon/ and its CMake package in
# lib/cmake/Tillon/; the examples in share/tillon/examples/. Each file finds the others relative to
# itself, so the tree works wherever it is copied. The build tree has the same bin/ and lib/, so what
# is installed carries these relative run paths from the start: rewriting absolute ones at install
# would need them padded with empty entries, which make the loader search the current folder.
# Components: "runtime" is what a till needs, "development" the headers and the package, "stands"
# the examples and the stands that they play against, on top of "runtime": the register stand in
# bin/, the EGAIS transport stand in share/tillon/stands/, and in lib/stands/ the 1C stand that
# tillhost puts in 1C's place, the card terminal's connector and the label scales. Those are kept
# out of lib/, where a module would find the connector's classes in place of the real connector's;
# only tillhost reads lib/stands, and the classes of the outside components there only when told to
# (--stands). The other stands are never installed: they bear the name of an outside library or
# program (a bank's library, the 1C client), which a module would load or start in their place.

# Installs a module, program or shared library of the product in COMPONENT, with FILES beside it.
# Without a COMPONENT, what stands/, bench/ and the tests' folders build is not installed, and all
# else is in "runtime"; COMPONENT none keeps a target out of the install.
function(_tillon_install name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COMPONENT" "FILES")
  if(NOT arg_COMPONENT)
    cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE folder)
    if(folder MATCHES "^(stands|bench)(/|$)|(^|/)(tests|test_addin)(/|$)")
      return()
    endif()
    set(arg_COMPONENT runtime)
  elseif(arg_COMPONENT STREQUAL "none")
    return()
  endif()
  get_target_property(type ${name} TYPE)
  set(library_folder lib)
  if(type STREQUAL "EXECUTABLE")
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  elseif(arg_COMPONENT STREQUAL "stands")
    # Built in lib/ with the rest, installed in lib/stands.
    set(library_folder lib/stands)
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN:$ORIGIN/..")
  else()
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  set_target_properties(${name} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${name}
          RUNTIME DESTINATION bin COMPONENT ${arg_COMPONENT}
          LIBRARY DESTINATION ${library_folder} COMPONENT ${arg_COMPONENT})
  if(arg_FILES)
    install(FILES ${arg_FILES} DESTINATION ${library_folder} COMPONENT ${arg_COMPONENT})
  endif()
endfunction()

# The platform's library for programs that call the modules in process: find_package(Tillon) gives
# Tillon::platform, its headers ("platform/automation/variant.h" and the like) and C++20.
function(tillon_install_platform)
  set_target_properties(tillon_platform PROPERTIES EXPORT_NAME platform INSTALL_RPATH "$ORIGIN"
                                                   BUILD_WITH_INSTALL_RPATH ON)
  target_include_directories(tillon_platform INTERFACE $<INSTALL_INTERFACE:include/tillon>)
  target_compile_features(tillon_platform INTERFACE cxx_std_20)
  install(TARGETS tillon_platform EXPORT TillonTargets LIBRARY DESTINATION lib COMPONENT runtime)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/ DESTINATION include/tillon/platform COMPONENT development
          FILES_MATCHING PATTERN "*.h"
          PATTERN "tests" EXCLUDE PATTERN "testing" EXCLUDE PATTERN "test_addin" EXCLUDE
          PATTERN "fuzz" EXCLUDE PATTERN "tillreg" EXCLUDE PATTERN "ui" EXCLUDE)
  set(package ${PROJECT_BINARY_DIR}/package)
  file(CONFIGURE OUTPUT ${package}/TillonConfig.cmake CONTENT [[
include(CMakeFindDependencyMacro)
find_dependency(Qt6 COMPONENTS Core)
find_dependency(Threads)
include(${CMAKE_CURRENT_LIST_DIR}/TillonTargets.cmake)
]] @ONLY)
  write_basic_package_version_file(${package}/TillonConfigVersion.cmake COMPATIBILITY SameMajorVersion)
  install(EXPORT TillonTargets NAMESPACE Tillon:: DESTINATION lib/cmake/Tillon COMPONENT development)
  install(FILES ${package}/TillonConfig.cmake ${package}/TillonConfigVersion.cmake
          DESTINATION lib/cmake/Tillon COMPONENT development)
endfunction()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION share/tillon/examples COMPONENT stands
        USE_SOURCE_PERMISSIONS)
install(FILES ${PROJECT_SOURCE_DIR}/stands/utm/utm_server.py DESTINATION share/tillon/stands/utm COMPONENT stands)
install(FILES ${PROJECT_SOURCE_DIR}/stands/http/stand_server.py DESTINATION share/tillon/stands/http
        COMPONENT stands)

# Adds every child folder that has a CMakeLists.txt.
function(tillon_add_subdirectories)
  file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list IN LISTS lists)
    cmake_path(GET list PARENT_PATH folder)
    add_subdirectory(${folder})
  endforeach()
endfunction()

function(_tillon_precompiled_header name)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/${name}.cpp CONTENT "")
  add_library(${name} OBJECT ${PROJECT_BINARY_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE Qt6::Core)
  # Were its types hidden, no exported type of the platform could hold one.
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
  target_precompile_headers(${name} PRIVATE
    <algorithm> <array> <atomic> <chrono> <condition_variable> <functional> <map> <memory> <mutex>
    <optional> <set> <span> <stop_token> <thread> <unordered_map> <variant> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QString> <QStringList> ${ARGN})
endfunction()

# Two in all, since each is some 150 MB: one for the product and one that adds the test framework.
_tillon_precompiled_header(tillon_pch)
_tillon_precompiled_header(tillon_test_pch <gmock/gmock.h> <gtest/gtest.h>)
target_link_libraries(tillon_test_pch PRIVATE GTest::gmock)

function(_tillon_sources name folder)
  set(sources ${ARGN})
  if(NOT sources)
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  endif()
  target_sources(${name} PRIVATE ${sources})
endfunction()

function(_tillon_product_sources name)
  _tillon_sources(${name} ${CMAKE_CURRENT_SOURCE_DIR} ${ARGN})
  target_precompile_headers(${name} REUSE_FROM tillon_pch)
endfunction()

# tillon_platform_layer(NAME [LINKS ...]): one folder of the platform's shared library.
function(tillon_platform_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  add_library(${name} OBJECT)
  _tillon_product_sources(${name} ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
  target_link_libraries(${name} PUBLIC Qt6::Core ${arg_LINKS})
  target_link_libraries(tillon_platform PRIVATE ${name})
endfunction()

# tillon_driver_layer(NAME [LINKS ...]): one folder of the driver's shared library, libtillon_driver.so.
# The driver's modules (the driver object, its windows, its 1C classes) are loaded into one process,
# and each of them would carry its own engine, logs and translation were the layers linked into each;
# so they and the tests link tillon_driver, never a layer.
function(tillon_driver_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  add_library(${name} OBJECT)
  _tillon_product_sources(${name} ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
  target_link_libraries(${name} PUBLIC tillon_platform ${arg_LINKS})
  target_link_libraries(tillon_driver PRIVATE ${name})
endfunction()

# tillon_shared_library(NAME [OUTPUT_NAME ...] [LINKS ...]): lib/libOUTPUT_NAME.so, the code that a
# program or module shares with the modules it loads (its windows), which would otherwise each hold
# a copy of its statics (its log, say) in the one process.
function(tillon_shared_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_NAME" "SOURCES;LINKS")
  add_library(${name} SHARED)
  _tillon_product_sources(${name} ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
  if(arg_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${arg_OUTPUT_NAME})
  endif()
  target_link_libraries(${name} PUBLIC tillon_platform ${arg_LINKS})
  if(NOT TILLON_FLAVOR STREQUAL "fuzz")
    target_link_options(${name} PRIVATE LINKER:-z,defs)
  endif()
  _tillon_install(${name})
endfunction()

# tillon_library(NAME [LINKS ...]): code that is linked privately into modules, programs and tests.
function(tillon_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  add_library(${name} STATIC)
  _tillon_product_sources(${name} ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC tillon_platform ${arg_LINKS})
endfunction()

# The project's version for the tests that check what the modules answer: "tillon_version.h" in
# TILLON_GENERATED_DIR holds it as kProjectVersion.
set(TILLON_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${TILLON_GENERATED_DIR}/tillon_version.h CONTENT
  "#pragma once\ninline constexpr char16_t kProjectVersion[] = u\"${PROJECT_VERSION}\";\n")

# tillon_module(NAME [COM_SERVER] [EXPORTS ...] [VERSION a.b.c.d] [COMPONENT ...] [LINKS ...]):
# lib/NAME.so, opened at run time, which exports exactly EXPORTS. A COM_SERVER exports the five Dll*
# functions as well, and gets the class list lib/NAME.classes through which its classes are found
# without registration, installed beside it. The module carries VERSION, where its interface fixes
# one, else the project's version. COMPONENT is its install component (see _tillon_install).
function(tillon_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "COM_SERVER" "VERSION;COMPONENT" "SOURCES;LINKS;EXPORTS")
  add_library(${name} MODULE)
  _tillon_product_sources(${name} ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_libraries(${name} PRIVATE tillon_platform ${arg_LINKS})

  set(class_list)
  if(arg_COM_SERVER)
    list(APPEND arg_EXPORTS DllCanUnloadNow DllGetClassObject DllInstall DllRegisterServer DllUnregisterServer)
    add_dependencies(${name} tillreg)
    add_custom_command(TARGET ${name} POST_BUILD COMMAND tillreg --list $<TARGET_FILE:${name}>)
    set(class_list $<TARGET_FILE_DIR:${name}>/${name}.classes)
  endif()
  _tillon_install(${name} COMPONENT ${arg_COMPONENT} FILES ${class_list})
  if(NOT arg_VERSION)
    set(arg_VERSION ${PROJECT_VERSION})
  endif()
  set(version_source ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.c)
  file(CONFIGURE OUTPUT ${version_source} CONTENT
    "__attribute__((used, retain, section(\".tillon.version\"))) static const char kVersion[] = \"${arg_VERSION}\";\n")
  set_source_files_properties(${version_source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_sources(${name} PRIVATE ${version_source})

  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(CONFIGURE OUTPUT ${script} CONTENT "{ global: ${arg_EXPORTS}; local: *; };\n")
  list(TRANSFORM arg_EXPORTS PREPEND "LINKER:--require-defined=" OUTPUT_VARIABLE required)
  target_link_options(${name} PRIVATE LINKER:--version-script=${script} LINKER:-z,defs ${required})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

# tillon_program(NAME [COMPONENT ...] [LINKS ...]): bin/NAME.
function(tillon_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COMPONENT" "SOURCES;LINKS")
  add_executable(${name})
  _tillon_product_sources(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE tillon_platform ${arg_LINKS})
  _tillon_install(${name} COMPONENT ${arg_COMPONENT})
endfunction()

# tillon_test_library(NAME [LINKS ...]): fixtures that several test programs share.
function(tillon_test_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  add_library(${name} STATIC)
  _tillon_sources(${name} ${CMAKE_CURRENT_SOURCE_DIR} ${arg_SOURCES})
  target_precompile_headers(${name} REUSE_FROM tillon_test_pch)
  target_link_libraries(${name} PUBLIC tillon_platform GTest::gmock ${arg_LINKS})
endfunction()

# tillon_tests(NAME [LINKS ...] [NEEDS ...] [SOAK_TIMEOUT ...]): bin/tests/NAME from the folder tests/.
# NEEDS names the modules and programs that the tests load or start; SOAK_TIMEOUT the seconds that
# each of its tests may take under `./test soak`, for programs whose sweeps then run past the preset's
# time-out.
function(tillon_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOAK_TIMEOUT" "SOURCES;LINKS;NEEDS")
  add_executable(${name})
  _tillon_sources(${name} ${CMAKE_CURRENT_SOURCE_DIR}/tests ${arg_SOURCES})
  target_precompile_headers(${name} REUSE_FROM tillon_test_pch)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin/tests)
  target_link_libraries(${name} PRIVATE ${arg_LINKS} tillon_testing)
  if(arg_NEEDS)
    add_dependencies(${name} ${arg_NEEDS})
  endif()
  tillon_discover_tests(${name} PREFIX "${name}:" TIMEOUT 120 SOAK_TIMEOUT "${arg_SOAK_TIMEOUT}")
endfunction()

# tillon_fuzz(NAME [LINKS ...]): bin/fuzz/NAME, a libFuzzer program over one parser, from fuzz/NAME.cpp
# beside the code. Its seeds are the files of fuzz/NAME/. It is built by the fuzz preset only,
# which `./test fuzz` runs; the inputs that once failed go into the ordinary tests.
add_custom_target(tillon_fuzz_targets)
function(tillon_fuzz name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  if(NOT TILLON_FLAVOR STREQUAL "fuzz")
    return()
  endif()
  if(NOT arg_SOURCES)
    set(arg_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}.cpp)
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_precompile_headers(${name} REUSE_FROM tillon_pch)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin/fuzz)
  target_link_libraries(${name} PRIVATE tillon_platform ${arg_LINKS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(tillon_fuzz_targets ${name})
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/bin/fuzz/${name}.seeds
       CONTENT "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}\n")
endfunction()
