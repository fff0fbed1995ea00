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
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ping, an ICMP network sweep with hardware addresses, TCP port scans, trace route, name lookup,
an SNMP v1 MIB browser, protocol counters, a Telnet terminal and a two-pane FTP client, each a
tool window of one Qt program. The package also holds the setup wizard with its sample
distribution, the application manager ceappmgr and the scramble tool.
.
The window program holds no privilege. Where ICMP datagram sockets are not allowed, a small
helper that alone holds cap_net_raw sends the echoes.")

# The capability is a file attribute of the helper: it goes when dpkg removes the file, so the
# package needs no removal scripts of its own.
if(TARGET sondel_icmp_helper)
  set(SONDEL_HELPER_PATH ${SONDEL_PACKAGE_HELPER_PATH})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/postinst.in ${CMAKE_BINARY_DIR}/debian/postinst @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                 WORLD_READ WORLD_EXECUTE)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/postinst)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
