# Run by CPack on the staged tree of the Debian package, before it is packed:
# Debian keeps the licence as doc/PACKAGE/copyright and wants a changelog.gz
# beside it (a `cmake --install` keeps LICENSE under its own name), and every
# folder of the package has mode 755 whatever the umask of the build.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(doc "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}")
file(RENAME "${doc}/LICENSE" "${doc}/copyright")

# The changelog's latest entry must be the version that is packed.
file(STRINGS "${CPACK_FILECLERK_SOURCE_DIR}/packaging/changelog" top LIMIT_COUNT 1)
if(NOT top MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${top}', "
                      "not with an entry for version ${CPACK_PACKAGE_VERSION}")
endif()
execute_process(COMMAND gzip -9 -n -c "${CPACK_FILECLERK_SOURCE_DIR}/packaging/changelog"
                OUTPUT_FILE "${doc}/changelog.gz" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip of the changelog failed: ${status}")
endif()
file(CHMOD "${doc}/copyright" "${doc}/changelog.gz"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(CHMOD_RECURSE "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
