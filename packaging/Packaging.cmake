# Debian packages (make package): the program, the shared library and its
# development files, each a component of the install:
#   tavrik                 the window, tavrik-encode and everything they install
#   libvelmarqrcodeN       libvelmarqrcode.so.N, N the major version (component "library")
#   libvelmarqrcode-dev    headers, static archive, CMake package, pkg-config
#                          file (component "development")
# Dependencies are computed from the binaries by dpkg-shlibdeps; only what
# no binary links (Qt's platform plugins, wl-copy) is named by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrik)
set(CPACK_PACKAGE_VENDOR "The Tavrik authors")
set(CPACK_PACKAGE_CONTACT "The Tavrik authors <tavrik@users.noreply.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tavrik library development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_TAVRIK_PACKAGE_NAME tavrik)
set(CPACK_DEBIAN_TAVRIK_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_TAVRIK_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland, wl-clipboard")
set(CPACK_COMPONENT_TAVRIK_DESCRIPTION
    "text to QR Code picture, on the clipboard as you type\n\
Tavrik turns a line of text into a QR Code picture. Type or paste a text into\n\
its window: the symbol follows every keystroke, and the picture is already on\n\
the system clipboard, ready to paste. Japanese text goes into the symbol as\n\
Shift-JIS bytes. The package also holds tavrik-encode, the same pictures from\n\
the command line (PNG, SVG, the terminal or the clipboard).")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libvelmarqrcode${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# ldconfig runs through dpkg's trigger, as Debian's own libraries do.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
    "Velmar QR Code encoder library\n\
A complete ISO/IEC 18004 QR Code encoder in C++: numeric, alphanumeric and\n\
byte segments (Latin-1, UTF-8, Shift-JIS), all 40 versions and four levels.\n\
This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvelmarqrcode-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Velmar QR Code encoder library - development files\n\
A complete ISO/IEC 18004 QR Code encoder in C++. This package holds the\n\
headers, the static archive, the CMake package (find_package(VelmarQRCode))\n\
and the pkg-config file (velmarqrcode).")

# Debian wants a copyright file and a compressed changelog in every package.
set(TAVRIK_DEB_DOCS ${CMAKE_BINARY_DIR}/debian-docs)
file(MAKE_DIRECTORY ${TAVRIK_DEB_DOCS})
string(TIMESTAMP TAVRIK_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(component tavrik library development)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(TAVRIK_DEB_PACKAGE ${package})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in
                 ${TAVRIK_DEB_DOCS}/${package}/changelog @ONLY)
  execute_process(COMMAND gzip -9nf ${TAVRIK_DEB_DOCS}/${package}/changelog)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
                ${TAVRIK_DEB_DOCS}/${package}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

include(CPack)
