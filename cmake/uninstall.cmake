# Removes the files that the last install wrote, as its manifest lists them.
# The manifest names them without DESTDIR: run with the same DESTDIR as the
# install. A file that is gone already is skipped; one that cannot be
# removed fails the run.
#   cmake -DMANIFEST=build/linux/install_manifest.txt -P cmake/uninstall.cmake
if(NOT DEFINED MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: there is no install manifest ${MANIFEST} (install first)")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(listed IN LISTS files)
  set(f "$ENV{DESTDIR}${listed}")
  if(IS_SYMLINK "${f}" OR EXISTS "${f}")
    message(STATUS "Removing ${f}")
    file(REMOVE "${f}")
    if(IS_SYMLINK "${f}" OR EXISTS "${f}")
      message(FATAL_ERROR "Cannot remove ${f}")
    endif()
  else()
    message(STATUS "Already gone: ${f}")
  endif()
endforeach()
