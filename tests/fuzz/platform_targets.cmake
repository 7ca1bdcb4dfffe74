# The fuzz targets of the platform's readers of outside input (see CMakeLists.txt).
set(win32_src ${PROJECT_SOURCE_DIR}/platform/win32/src)

ovlov_add_fuzzer(registry_text SOURCES registry_text_fuzz.cpp LIBS win32 MAX_LEN 8192)
target_include_directories(registry_text_fuzz PRIVATE ${win32_src})

ovlov_add_fuzzer(registry_api SOURCES registry_api_fuzz.cpp LIBS win32 DICT registry_text.dict
                 MAX_LEN 8192)

ovlov_add_fuzzer(dom_loadxml SOURCES dom_loadxml_fuzz.cpp LIBS msxml atl com win32
                 RUNTIME msxmldom MAX_LEN 16384)
target_include_directories(dom_loadxml_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(dom_loadxml_fuzz PRIVATE OVLOV_MSXML_SERVER="$<TARGET_FILE:msxmldom>")

ovlov_add_fuzzer(ole_text SOURCES ole_text_fuzz.cpp LIBS com win32 MAX_LEN 256)
