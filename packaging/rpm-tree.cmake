# Run by CPack on the staged tree of the RPM package, before it is packed:
# the zsh of Fedora and openSUSE loads completions from share/zsh/
# site-functions below /usr (Debian's from vendor-completions, where the
# install below /usr puts it).
if(NOT CPACK_GENERATOR STREQUAL "RPM")
  return()
endif()
set(share "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share")
file(MAKE_DIRECTORY "${share}/zsh/site-functions")
file(RENAME "${share}/zsh/vendor-completions/_fileclerk" "${share}/zsh/site-functions/_fileclerk")
file(REMOVE_RECURSE "${share}/zsh/vendor-completions")
