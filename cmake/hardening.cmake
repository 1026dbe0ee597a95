# Hardening of release builds on ELF platforms, as Debian builds its own
# packages: position-independent executables, the stack protector, fortified
# libc calls, read-only relocations and immediate binding. A flag the
# environment already sets either way (CXXFLAGS, LDFLAGS, as dpkg-buildflags
# exports them) is left to it. Targets link verantis_hardening.
add_library(verantis_hardening INTERFACE)
if(MSVC OR NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  return()
endif()

include(CheckCXXSourceCompiles)
include(CheckPIESupported)

set(verantis_given_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE}")
set(verantis_given_link_flags "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_RELEASE}")
set(release "$<CONFIG:Release>")

if(NOT verantis_given_flags MATCHES "-f(no-)?(pie|PIE)|-no-pie")
  check_pie_supported(LANGUAGES CXX)
  set_property(TARGET verantis_hardening PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)
endif()

if(NOT verantis_given_flags MATCHES "-f(no-)?stack-protector")
  target_compile_options(verantis_hardening INTERFACE $<${release}:-fstack-protector-strong>)
endif()

# Fortifying needs optimisation; a compiler that fortifies on its own is
# left as it is.
set(CMAKE_REQUIRED_FLAGS -O2)
check_cxx_source_compiles("#include <cstdio>
#ifdef _FORTIFY_SOURCE
#error fortified already
#endif
int main() { return 0; }" VERANTIS_FORTIFY_UNSET)
unset(CMAKE_REQUIRED_FLAGS)
if(VERANTIS_FORTIFY_UNSET AND NOT verantis_given_flags MATCHES "_FORTIFY_SOURCE")
  target_compile_definitions(verantis_hardening INTERFACE $<${release}:_FORTIFY_SOURCE=2>)
endif()

if(NOT verantis_given_link_flags MATCHES "(no)?relro")
  target_link_options(verantis_hardening INTERFACE $<${release}:LINKER:-z,relro>)
endif()
if(NOT verantis_given_link_flags MATCHES "z,now|z,lazy|z now|z lazy")
  target_link_options(verantis_hardening INTERFACE $<${release}:LINKER:-z,now>)
endif()
