# Run by cmake --install after the program is in place: the link that puts
# the program on PATH and the desktop entry that names it, both for the
# prefix of this install (which --prefix may set at install time), written
# into the install manifest so that the uninstall takes them away too.
# POMU_DESKTOP_TEMPLATE is set by the install step before this script.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# bin/pomusaver: a relative link to the one program, so the install can be
# moved (or packaged into a DESTDIR) whole.
set(link "${root}/bin/pomusaver")
message(STATUS "Installing: ${link}")
file(MAKE_DIRECTORY "${root}/bin")
file(CREATE_LINK ../libexec/xscreensaver/pomusaver "${link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/bin/pomusaver")

# The entry desktops read their screen savers from, as the packaged hacks
# have theirs.
set(POMU_HACK "${CMAKE_INSTALL_PREFIX}/libexec/xscreensaver/pomusaver")
set(entry "${root}/share/applications/screensavers/pomusaver.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${POMU_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/share/applications/screensavers/pomusaver.desktop")
