# Compiler and linker settings. They are the same for every target, which is what lets all of them
# share a precompiled header.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

include_directories(${PROJECT_SOURCE_DIR})
# The names of source files that the code carries (__FILE__, std::source_location) are relative to
# the source folder: an installed module names no folder of the machine that built it.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
add_compile_options(-fPIC -pipe -Wall -Wextra -Werror -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 raises these falsely from inside the standard library and Qt once it inlines.
  add_compile_options(-Wno-maybe-uninitialized -Wno-restrict -Wno-array-bounds
                      -Wno-stringop-overflow -Wno-stringop-overread)
endif()
# The system's own linker. mold 1.10 at times begins the relro range a few bytes before the writable
# segment, in a page that is not mapped, and the loader then refuses to start the program ("cannot
# apply additional memory protection after relocation"); lld 14 lacks --require-defined.

# Bytes never turn into text without a named code page; a string literal is UTF-8.
add_compile_definitions(QT_RESTRICTED_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_KEYWORDS QT_NO_DEBUG)

set(TILLON_FLAVOR default CACHE STRING "default, quick, sanitize, threads or fuzz")
if(TILLON_FLAVOR STREQUAL "default")
  add_compile_options(-O2)
else()
  add_compile_definitions(QT_FORCE_ASSERTS _GLIBCXX_ASSERTIONS)
endif()
if(TILLON_FLAVOR STREQUAL "sanitize")
  add_compile_options(-g1 -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
elseif(TILLON_FLAVOR STREQUAL "fuzz")
  # clang's coverage feeds the fuzzer; only the fuzz targets link its main. The shared platform
  # finds the sanitizers' runtime in the program that loads it, hence no -z,defs there. clang's
  # warnings are not g++'s, which keeps the warnings-are-errors rule, so they stay warnings here.
  # clang, unlike g++, holds every unit to the visibility of the precompiled header; a fuzz target
  # links the code whole, so nothing needs hiding.
  set(CMAKE_CXX_VISIBILITY_PRESET default)
  add_compile_options(-g1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr
                      -fno-sanitize-recover=all -Wno-error)
  add_link_options(-fsanitize=address,undefined)
elseif(TILLON_FLAVOR STREQUAL "threads")
  add_compile_options(-g1 -fsanitize=thread -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()
# The sanitizers' data for every checked spot gave a cashier test program some 90 MB of relative
# relocations, a third of its size, and each test program carries the cashier whole: packed
# relocations and compressed debug lines keep a sanitized build within a small disk. Only the
# checking builds, since a loader older than glibc 2.36 refuses a packed module.
if(TILLON_FLAVOR MATCHES "^(sanitize|threads)$")
  add_link_options(LINKER:-z,pack-relative-relocs LINKER:--compress-debug-sections=zlib)
endif()
# A static library names its objects instead of holding a second copy of them.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# Without these settings ccache refuses every unit that uses a precompiled header; with them a
# second checkout hits all that the first one compiled. The source folder's prefix map names the
# checkout, but it makes every checkout's object the same, so it is kept out of the hash. An object
# cached before the map was given has the same hash, so a unit that names its source file (__FILE__,
# std::source_location) is compiled again only once it or a header it includes changes; the
# installed-tree test looks for any source file's absolute name.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
      "CCACHE_IGNOREOPTIONS=-fmacro-prefix-map=*" ${CCACHE})
endif()
