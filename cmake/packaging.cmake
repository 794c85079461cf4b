# `cpack -G DEB` in the build directory makes the Debian package of what
# `cmake --install` installs.

# The distribution's hardening flags, as a Debian package is built with them
# (stack protector, fortified functions, read-only relocations bound at
# start-up), where dpkg-buildflags says what they are. Its optimisation and
# debug flags stay out: the build type chooses those. Not for a build without
# optimisation or with sanitizers, which the fortified functions do not suit.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
option(VORLIX_HARDENING "Build with the distribution's hardening flags" ON)
if(VORLIX_HARDENING AND DPKG_BUILDFLAGS AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug"
   AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    set(hardening)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    ${DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-(O|g|ffile-prefix-map)")
        set(hardening_${kind} ${flags})
    endforeach()
    target_compile_options(vorlix_build INTERFACE ${hardening_CPPFLAGS} ${hardening_CXXFLAGS})
    target_link_options(vorlix_build INTERFACE ${hardening_LDFLAGS})
    message(STATUS "Hardening: ${hardening_CPPFLAGS} ${hardening_CXXFLAGS} ${hardening_LDFLAGS}")
endif()

set(CPACK_PACKAGE_NAME vorlix)
set(CPACK_PACKAGE_VENDOR "The Vorlix developers")
set(CPACK_PACKAGE_CONTACT "The Vorlix developers <developers@vorlix.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vorlix.example.org")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "exact text converter with two panes")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorlix converts text between encoded forms and plain text in one window
with two panes: whatever is typed or pasted into one pane is converted into
the other at once. Formats include hex signatures, URL and quoted-printable
escapes, HTML character references, Base64, registry value lines, MD5 of a
text, checksum list compares and text tools (count, compare, sort, case,
trim, reverse). Characters that a format does not ask to change are kept
exactly.
.
The command vorlix-cli runs the same conversions on files and pipes.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; added to them,
# the glyphs for the control pictures the panes show for control characters
# (without them NUL, BEL, ESC and DEL all paint as one empty box).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-symbola)
# A Wayland session needs Qt's Wayland platform plugin (without it the window
# cannot start there); X11 sessions do without.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
