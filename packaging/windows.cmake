# The Windows release: fileclerk-VERSION-windows-x64.zip in the build folder,
# holding one folder of that name with fileclerk.exe, the README and the
# licence. No installer: the program needs only Windows' own libraries.
#   cmake --build build-windows --target windows-zip
set(FILECLERK_ZIP_NAME fileclerk-${PROJECT_VERSION}-windows-x64)
set(FILECLERK_ZIP ${PROJECT_BINARY_DIR}/${FILECLERK_ZIP_NAME}.zip)
set(FILECLERK_ZIP_STAGE ${PROJECT_BINARY_DIR}/zip-stage)
add_custom_command(OUTPUT ${FILECLERK_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${FILECLERK_ZIP_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FILECLERK_ZIP_STAGE}/${FILECLERK_ZIP_NAME}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:fileclerk> ${PROJECT_SOURCE_DIR}/README.md
          ${PROJECT_SOURCE_DIR}/LICENSE ${FILECLERK_ZIP_STAGE}/${FILECLERK_ZIP_NAME}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${FILECLERK_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${FILECLERK_ZIP_STAGE}
          ${CMAKE_COMMAND} -E tar cf ${FILECLERK_ZIP} --format=zip ${FILECLERK_ZIP_NAME}
  DEPENDS fileclerk ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Packing ${FILECLERK_ZIP_NAME}.zip" VERBATIM)
add_custom_target(windows-zip DEPENDS ${FILECLERK_ZIP})
