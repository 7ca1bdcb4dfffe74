# The module libovlov.so: the two data-source classes with their repository access and
# helpers, and the module's start-up and clean-up. They are built once as ovlov_core, which
# the module and the tests link; the module adds the entry points and the resources.
add_library(ovlov_core STATIC
  src/lovdatasource_common.cpp
  src/lovhelper.cpp
  src/lovrepository.cpp
  src/MissingInfoHandler.cpp
  src/NXLOVDataSource.cpp
  src/NXLOVJavaServer.cpp
  src/NXLOVPageServer.cpp
  src/NXLOVReportData.cpp
  src/lovCursor.cpp
  src/lovCursor2.cpp
  src/lovwire.cpp
  src/javaserver_path.cpp
  src/ReportLOVDataSource.cpp
  src/ovlov_module.cpp
  src/module_lock.cpp
  # g_ktiOvLov, the module's Java-server proxy.
  src/ktiovlov.cpp)
set_target_properties(ovlov_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
# include/: the module's own globals and interfaces, for the module and its tests only.
target_include_directories(ovlov_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src
                                         ${CMAKE_CURRENT_SOURCE_DIR}/include)
# The repository's property names only (a header of the enterprise platform).
target_include_directories(ovlov_core PRIVATE ${PROJECT_SOURCE_DIR}/platform/enterprise/include)
target_link_libraries(ovlov_core PUBLIC ovlov_services ovlov_decrypt udex_util typelib
                      javadbdll_client orb atl vevid com win32)

# The database-driver common layer goes in whole: nothing in the module calls it yet, and its
# routines are there for the drivers built on it.
ovlov_add_com_module(ovlov SOURCES src/ovlov_dll.cpp
                     LINK ovlov_core "$<LINK_LIBRARY:WHOLE_ARCHIVE,dbcommon>")
ovlov_add_module_resources(ovlov)
# Every symbol the module uses is resolved when it is linked, not when a host loads it. (The
# sanitizers' run time comes from the host program, so the sanitizer and fuzz builds leave
# this out.)
if(NOT OVLOV_SANITIZE AND NOT OVLOV_FUZZ)
  target_link_options(ovlov PRIVATE -Wl,--no-undefined)
endif()
