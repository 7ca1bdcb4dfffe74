# The fuzz targets of the platform's readers of outside input (see CMakeLists.txt).

ovlov_add_fuzzer(registry_text SOURCES registry_text_fuzz.cpp LIBS win32 MAX_LEN 8192)
target_include_directories(registry_text_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/src)

ovlov_add_fuzzer(registry_api SOURCES registry_api_fuzz.cpp LIBS win32 DICT registry_text.dict
                 MAX_LEN 8192)

ovlov_add_fuzzer(registry_write SOURCES registry_write_fuzz.cpp LIBS win32 MAX_LEN 2048)

ovlov_add_fuzzer(dom_loadxml SOURCES dom_loadxml_fuzz.cpp LIBS msxml atl com win32
                 RUNTIME msxmldom MAX_LEN 16384)
target_include_directories(dom_loadxml_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(dom_loadxml_fuzz PRIVATE OVLOV_MSXML_SERVER="$<TARGET_FILE:msxmldom>")

ovlov_add_fuzzer(ole_text SOURCES ole_text_fuzz.cpp LIBS com win32 MAX_LEN 1024)

ovlov_add_fuzzer(registrar SOURCES registrar_fuzz.cpp LIBS atl com win32 MAX_LEN 4096)

ovlov_add_fuzzer(typelib_text SOURCES typelib_text_fuzz.cpp LIBS com win32 MAX_LEN 8192)

ovlov_add_fuzzer(enterprise_query SOURCES enterprise_query_fuzz.cpp LIBS enterprise
                 MAX_LEN 1024)
target_include_directories(enterprise_query_fuzz PRIVATE
                           ${PROJECT_SOURCE_DIR}/platform/enterprise/src)

ovlov_add_fuzzer(standin_script SOURCES standin_script_fuzz.cpp LIBS javaserver_standin_core
                 MAX_LEN 4096)
