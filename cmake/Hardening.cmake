# Debian's hardening flags (stack protector, fortified calls, format checks,
# read-only relocations bound at load), as dpkg-buildflags gives them, on
# every target. The build type keeps choosing optimisation and debug
# information; the sanitized build goes without (the sanitizers replace the
# fortified calls).
option(R08_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
find_program(R08_DPKG_BUILDFLAGS dpkg-buildflags)
if(R08_HARDENING AND NOT R08_SANITIZE)
  if(NOT R08_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "dpkg-buildflags not found (scripts/deps installs dpkg-dev); or configure with -DR08_HARDENING=OFF")
  endif()
  set(_maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  if(_maint_options STREQUAL "")
    set(_maint_options "hardening=+all")
  endif()
  foreach(_kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${_maint_options}
                            ${R08_DPKG_BUILDFLAGS} --get ${_kind}
                    OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    list(FILTER _flags EXCLUDE REGEX "^-O|^-g$|^-ffile-prefix-map=")
    if(_kind STREQUAL LDFLAGS)
      add_link_options(${_flags})
    else()
      add_compile_options(${_flags})
    endif()
  endforeach()
endif()
