# `cpack -G DEB` in the build folder makes the Debian package of everything installed: its
# dependencies come from dpkg-shlibdeps, and its postinst grants the raw-socket capability to the
# ICMP helper and to nothing else.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sondel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The sondel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "network diagnostics toolkit with the proportions of a handheld screen")
set(CPACK_PACKAGING_INSTALL_PREFIX ${SONDEL_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The sondel developers <sondel@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# setcap grants the helper its capability; the IEEE lists name the vendors of hardware addresses.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcap2-bin, ieee-data")
# The summary is the synopsis line; this is the extended description below it.
# Lines of at most 80 characters, as Debian's policy asks.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ping, an ICMP network sweep with hardware addresses, TCP port scans,
trace route, name lookup, an SNMP v1 MIB browser, protocol counters, a Telnet
terminal and a two-pane FTP client, each a tool window of one Qt program. The
package also holds the setup wizard with its sample distribution, the
application manager ceappmgr and the scramble tool.
.
The window program holds no privilege. Where ICMP datagram sockets are not
allowed, a small helper that alone holds cap_net_raw sends the echoes.")

# What Debian asks of every package in /usr/share/doc/<package>: the copyright file and the
# changelog, compressed (changelog.Debian.gz, as the version carries a Debian revision). -n
# keeps the build's time out of the compressed file.
set(SONDEL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${SONDEL_DOC_DIR})
# The entry's date is the release's, whatever day the build runs.
execute_process(COMMAND date -u -R -d "${SONDEL_RELEASE_DATE} 00:00:00"
                OUTPUT_VARIABLE SONDEL_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
find_program(SONDEL_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND ${SONDEL_GZIP} -9 -n -k -f ${CMAKE_BINARY_DIR}/debian/changelog.Debian
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian
  COMMENT "Compressing the Debian changelog"
  VERBATIM)
add_custom_target(sondel_debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz DESTINATION ${SONDEL_DOC_DIR})
# lintian's findings that the package keeps, each with its reason.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${CPACK_PACKAGE_NAME})

# The setup's system-wide registry stand-in, naming the ceappmgr installed beside it. It belongs
# to a system installation (the package, or a prefix named usr): in <root>/etc/xdg beside
# <root>/usr, where the setup looks after the user's own file. An installation into any other
# prefix leaves the registry to its user. (file(INSTALL) puts DESTDIR, where one is set, in front.)
set(SONDEL_SYSTEM_REGISTRY ${CMAKE_CURRENT_LIST_DIR}/debian/registry.reg)
install(CODE "
  get_filename_component(sondel_prefix_name \"\${CMAKE_INSTALL_PREFIX}\" NAME)
  if(sondel_prefix_name STREQUAL \"usr\")
    get_filename_component(sondel_root \"\${CMAKE_INSTALL_PREFIX}\" DIRECTORY)
    string(REGEX REPLACE \"/+$\" \"\" sondel_root \"\${sondel_root}\")
    file(INSTALL \"${SONDEL_SYSTEM_REGISTRY}\" DESTINATION \"\${sondel_root}/etc/xdg/sondel\")
  endif()")

# The registry stand-in under /etc is a configuration file: dpkg keeps a user's changes to it on
# upgrade and removes it on purge.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/conffiles ${CMAKE_BINARY_DIR}/debian/conffiles COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The capability is a file attribute of the helper: it goes when dpkg removes the file, so the
# package needs no removal scripts of its own.
if(TARGET sondel_icmp_helper)
  set(SONDEL_HELPER_PATH ${SONDEL_PACKAGE_HELPER_PATH})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/postinst.in ${CMAKE_BINARY_DIR}/debian/postinst @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                 WORLD_READ WORLD_EXECUTE)
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/postinst)
endif()

include(CPack)
