# Where an installation puts things, after the GNU conventions: programs in bin, the ICMP helper
# in libexec, and the setup inside the sample distribution, which it reads from its own folder.
# The distribution holds a program and a cabinet built for this machine, so it lives under lib.
include(GNUInstallDirs)
set(SONDEL_HELPER_INSTALL_DIR ${CMAKE_INSTALL_LIBEXECDIR}/sondel)
set(SONDEL_DISTRIBUTION_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/sondel/distribution)

# The Debian package installs under /usr whatever prefix the build was configured with.
set(SONDEL_PACKAGE_PREFIX /usr)
if(IS_ABSOLUTE "${SONDEL_HELPER_INSTALL_DIR}")
  set(SONDEL_PACKAGE_HELPER_PATH ${SONDEL_HELPER_INSTALL_DIR}/sondel-icmp-helper)
else()
  set(SONDEL_PACKAGE_HELPER_PATH ${SONDEL_PACKAGE_PREFIX}/${SONDEL_HELPER_INSTALL_DIR}/sondel-icmp-helper)
endif()
