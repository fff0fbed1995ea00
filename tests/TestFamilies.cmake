# Every test program holds the tests of one tool family of one kind (sondel_unit_icmp,
# sondel_gui_icmp, sondel_lab_icmp, ...), so that `ctest -L icmp` runs the ICMP tools' tests of
# every kind and `ctest -L unit` every unit test. Each kind's CMakeLists.txt declares its table of
# families and files with sondel_add_test_families; a test file of the folder that the table
# leaves out fails the configure.
set(SONDEL_TEST_FAMILIES
  shell     # the main window, the tool window and its worker run, host resolution, text helpers
  icmp      # Ping, Network Scan, Trace Route and the echo service below them
  scan      # the TCP port scans
  info      # NSLookup, the MIB browser, Protocol Statistic
  sessions  # Telnet and FTP
  results   # the result list files
  setup     # the setup wizard and the application manager
  platform  # what platform/ gives the rest: sockets, waits, adapters, the resolver
  cli       # sondel-cli: its options, rows, shards, merge and resume
)

# sondel_add_test_families(<kind> <family> <file>... [<family> <file>...]...)
# Adds one executable sondel_<kind>_<family> per family named, with that family's files, and sets
# <kind>_test_targets in the caller to the executables made; each carries its family in the
# target property SONDEL_TEST_FAMILY. The caller links them and registers them with ctest.
function(sondel_add_test_families kind)
  cmake_parse_arguments(PARSE_ARGV 1 family "" "" "${SONDEL_TEST_FAMILIES}")
  if(family_UNPARSED_ARGUMENTS)
    list(JOIN SONDEL_TEST_FAMILIES ", " families)
    message(FATAL_ERROR "tests/${kind}: ${family_UNPARSED_ARGUMENTS} stand before any family; the families are: "
      "${families}")
  endif()
  set(targets)
  set(listed)
  foreach(name IN LISTS SONDEL_TEST_FAMILIES)
    if(NOT family_${name})
      continue()
    endif()
    set(target sondel_${kind}_${name})
    add_executable(${target} ${family_${name}})
    sondel_warnings(${target})
    set_target_properties(${target} PROPERTIES SONDEL_TEST_FAMILY ${name})
    list(APPEND targets ${target})
    foreach(file IN LISTS family_${name})
      get_filename_component(file ${file} ABSOLUTE)
      if(file IN_LIST listed)
        message(FATAL_ERROR "tests/${kind}: ${file} is in two families of the table in ${CMAKE_CURRENT_LIST_FILE}")
      endif()
      list(APPEND listed ${file})
    endforeach()
  endforeach()

  # A test file in no family would be built by nothing and run by nobody.
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(missing)
  foreach(file IN LISTS sources)
    if(NOT file IN_LIST listed)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
      list(APPEND missing ${relative})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    list(JOIN SONDEL_TEST_FAMILIES ", " families)
    message(FATAL_ERROR "${missing} in no family: add each to a family of the table in "
      "${CMAKE_CURRENT_LIST_FILE} (families: ${families})")
  endif()
  set(${kind}_test_targets ${targets} PARENT_SCOPE)
endfunction()

# sondel_discover_tests(<target> <kind> [PROPERTIES <name> <value>...])
# Registers every gtest case of <target> with ctest, labelled with its kind and its family.
function(sondel_discover_tests target kind)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PROPERTIES")
  get_target_property(family ${target} SONDEL_TEST_FAMILY)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_LIST ${target}_TESTS PROPERTIES ${arg_PROPERTIES})
  # Two labels cannot pass through gtest_discover_tests' PROPERTIES (its list is flattened on the
  # way), so they are set by a file ctest reads after the discovered tests.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${labels_file}
    "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${kind};${family}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
