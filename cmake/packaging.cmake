# `cpack -G DEB` in the build directory makes the Debian package of what
# `cmake --install` installs.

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
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
