# Cross build for one processor of macOS 11 or later on Linux, with zig's
# clang, which carries macOS's own C headers and libc++ (linked statically,
# so that the program links nothing but the system's libSystem). Set
# VERANTIS_MACOS_ARCH to arm64 or x86_64; zig is found on the PATH, or given
# with -DVERANTIS_ZIG=<program>. Nothing built here can run on Linux: the
# tests are built and linked, and listed by ctest only where they run.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 20)
if(NOT VERANTIS_MACOS_ARCH MATCHES "^(arm64|x86_64)$")
  message(FATAL_ERROR "zig-macos.cmake: set VERANTIS_MACOS_ARCH to arm64 or x86_64")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${VERANTIS_MACOS_ARCH})
# try_compile projects see these two as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VERANTIS_MACOS_ARCH VERANTIS_ZIG)

find_program(VERANTIS_ZIG zig REQUIRED)
# zig names the processor aarch64; the version is the deployment target.
if(VERANTIS_MACOS_ARCH STREQUAL "arm64")
  set(verantis_zig_target aarch64-macos.11.0)
else()
  set(verantis_zig_target x86_64-macos.11.0)
endif()
set(CMAKE_C_COMPILER "${VERANTIS_ZIG}" cc -target ${verantis_zig_target})
set(CMAKE_CXX_COMPILER "${VERANTIS_ZIG}" c++ -target ${verantis_zig_target})
set(CMAKE_OSX_DEPLOYMENT_TARGET 11.0)
set(CMAKE_OSX_SYSROOT "")

# The linker refuses archives written by GNU ar, so zig's ar and ranlib
# write them.
set(CMAKE_C_ARCHIVE_CREATE "\"${VERANTIS_ZIG}\" ar qc <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_CREATE "${CMAKE_C_ARCHIVE_CREATE}")
set(CMAKE_C_ARCHIVE_FINISH "\"${VERANTIS_ZIG}\" ranlib <TARGET>")
set(CMAKE_CXX_ARCHIVE_FINISH "${CMAKE_C_ARCHIVE_FINISH}")
# CMake's Darwin rules want install_name_tool, for installed libraries'
# paths; nothing built here is a shared library, so no call is needed.
find_program(CMAKE_INSTALL_NAME_TOOL true REQUIRED)

set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
