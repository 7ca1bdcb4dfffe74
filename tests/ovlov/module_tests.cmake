# The tests of the module libovlov.so, its data sources, their repository access and the LOV
# helpers: they load the module (and the platform's modules it uses) at run time, and some
# also link the module's code to reach what it does not export.
file(GLOB nx_tests CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/module_*_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/nxlov_*_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lovhelper_*_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/reportlov_*_test.cpp)
# (The settings reader's test belongs to the module services.)
list(REMOVE_ITEM nx_tests ${CMAKE_CURRENT_SOURCE_DIR}/module_settings_test.cpp)

# The registry that registering the module and the platform's modules writes, made once per
# build: the tests that need the classes registered start from a copy of it (registration
# itself is tested on its own).
set(nx_registry ${CMAKE_CURRENT_BINARY_DIR}/registered_modules)
add_custom_command(
  OUTPUT ${nx_registry}/HKEY_LOCAL_MACHINE.reg
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${nx_registry}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${nx_registry}
  COMMAND ${CMAKE_COMMAND} -E env OVLOV_REGISTRY_DIR=${nx_registry}
          $<TARGET_FILE:ovregsvr> $<TARGET_FILE:ovlov> $<TARGET_FILE:oventerprise>
          $<TARGET_FILE:ovreportmodel> $<TARGET_FILE:ovprompt> $<TARGET_FILE:ovxmlser>
          $<TARGET_FILE:msxmldom> $<TARGET_FILE:ovreportengine>
  DEPENDS ovregsvr ovlov oventerprise ovreportmodel ovprompt ovxmlser msxmldom ovreportengine
  COMMENT "Registering the modules for the tests"
  VERBATIM)
add_custom_target(ovlov_registered_modules DEPENDS ${nx_registry}/HKEY_LOCAL_MACHINE.reg)

foreach(src ${nx_tests})
  get_filename_component(stem ${src} NAME_WE)
  set(test ovlov_${stem})
  target_link_libraries(${test} PRIVATE ovlov_core)
  add_dependencies(${test} ovlov ovlov_registered_modules)
  target_compile_definitions(${test} PRIVATE OVLOV_MODULE_PATH="$<TARGET_FILE:ovlov>"
                             OVLOV_REGISTERED_MODULES="${nx_registry}")
  # The platform's modules that the data sources create their objects from, and the
  # repository store that tests fill.
  target_compile_definitions(${test} PRIVATE OVENTERPRISE_PATH="$<TARGET_FILE:oventerprise>"
                             OVREPORTMODEL_PATH="$<TARGET_FILE:ovreportmodel>"
                             OVPROMPT_PATH="$<TARGET_FILE:ovprompt>")
  target_link_libraries(${test} PRIVATE enterprise reportengine_test_server)
endforeach()

# The clean-up's tests start the stand-in Java server through the launcher.
if(TARGET ovlov_module_startup_test)
  add_dependencies(ovlov_module_startup_test javaserver_standin)
  target_compile_definitions(ovlov_module_startup_test PRIVATE
                             OVLOV_STANDIN_JAVA_DIR="${OVLOV_STANDIN_JAVA_DIR}")
endif()

# The value requests run against the stand-in Java server.
foreach(test ovlov_nxlov_values_test ovlov_nxlov_values_missinginfo_test
             ovlov_nxlov_pageserver_cursor_test ovlov_nxlov_pageserver_values_test)
  if(TARGET ${test})
    add_dependencies(${test} javaserver_standin)
    target_compile_definitions(${test} PRIVATE OVLOV_STANDIN_JAVA_DIR="${OVLOV_STANDIN_JAVA_DIR}"
                               DEMO_REPOSITORY="${PROJECT_SOURCE_DIR}/scripts/demo-repository.txt")
  endif()
endforeach()

# A module built from the LOV module's own entry points, start, stop and state, with two
# entry points more that put a document into its kept page-server document and start its
# Java server (tests/ovlov/lifetime): the stop tests run it in a child process that exits.
add_library(ovlov_lifetime_probe SHARED ${PROJECT_SOURCE_DIR}/ovlov/src/ovlov_dll.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/lifetime/probe_module.cpp)
target_link_libraries(ovlov_lifetime_probe PRIVATE ovlov_core atl)
ovlov_add_module_resources(ovlov_lifetime_probe)
target_compile_options(ovlov_lifetime_probe PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
target_link_options(ovlov_lifetime_probe PRIVATE
  -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/lifetime/probe_module.exports)
set_property(TARGET ovlov_lifetime_probe APPEND PROPERTY LINK_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/lifetime/probe_module.exports)
if(TARGET ovlov_module_lifetime_test)
  add_dependencies(ovlov_module_lifetime_test ovlov_lifetime_probe javaserver_standin)
  target_compile_definitions(ovlov_module_lifetime_test PRIVATE
                             OVLOV_LIFETIME_PROBE="$<TARGET_FILE:ovlov_lifetime_probe>"
                             OVLOV_STANDIN_JAVA_DIR="${OVLOV_STANDIN_JAVA_DIR}")
endif()
