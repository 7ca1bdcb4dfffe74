# The fuzz targets of the module side's readers of outside input (see CMakeLists.txt). The
# targets over documents register the real modules into a registry of their own and create
# the data sources through COM activation; the others link the reader's library.

# The COM modules a document target loads, and their paths as the target sees them.
set(module_runtime ovlov oventerprise ovreportmodel ovprompt ovxmlser msxmldom ovreportengine)
function(ovlov_fuzz_module_paths target)
  target_compile_definitions(${target} PRIVATE
    OVLOV_MODULE_PATH="$<TARGET_FILE:ovlov>"
    OVENTERPRISE_PATH="$<TARGET_FILE:oventerprise>"
    OVREPORTMODEL_PATH="$<TARGET_FILE:ovreportmodel>"
    OVPROMPT_PATH="$<TARGET_FILE:ovprompt>"
    OVXMLSER_PATH="$<TARGET_FILE:ovxmlser>"
    MSXMLDOM_PATH="$<TARGET_FILE:msxmldom>"
    OVREPORTENGINE_PATH="$<TARGET_FILE:ovreportengine>")
endfunction()
set(document_libs xmlserial typelib msxml atl com win32)

# The report target fills its own SQLite file.
find_package(SQLite3 REQUIRED)

# A data source's ISPersistXml::Load: the NX data source, then the report data source with its
# query definition and the values the report engine reads for it.
ovlov_add_fuzzer(nxlov_load SOURCES nxlov_load_fuzz.cpp LIBS ${document_libs}
                 RUNTIME ${module_runtime} DICT persisted_xml.dict MAX_LEN 8192 TIMEOUT 20)
ovlov_fuzz_module_paths(nxlov_load_fuzz)
ovlov_add_fuzzer(reportlov_load SOURCES reportlov_load_fuzz.cpp
                 LIBS ${document_libs} SQLite::SQLite3 RUNTIME ${module_runtime}
                 DICT persisted_xml.dict MAX_LEN 8192 TIMEOUT 20)
ovlov_fuzz_module_paths(reportlov_load_fuzz)

# The host serializer's load, with the module's and the platform's classes registered.
ovlov_add_fuzzer(xmlserial_load SOURCES xmlserial_load_fuzz.cpp LIBS ${document_libs}
                 RUNTIME ${module_runtime} DICT persisted_xml.dict MAX_LEN 8192 TIMEOUT 20)
ovlov_fuzz_module_paths(xmlserial_load_fuzz)

# The password scrambler's decoders: the utility library's, the module's and the serializer's.
ovlov_add_fuzzer(scrambler SOURCES scrambler_fuzz.cpp
                 LIBS ovlov_decrypt udex_util xmlserial_form MAX_LEN 1024)

# The Java server's configuration file and its ${NAME} expansion; the INI parser; the IOR file.
ovlov_add_fuzzer(javaconfig SOURCES javaconfig_fuzz.cpp LIBS javadbdll_client MAX_LEN 8192)
ovlov_add_fuzzer(iniparser SOURCES iniparser_fuzz.cpp LIBS javadbdll_config MAX_LEN 8192)
ovlov_add_fuzzer(ior_file SOURCES ior_file_fuzz.cpp LIBS javadbdll_client MAX_LEN 1200)

# The database-driver common layer's connection-string and wildcard routines.
ovlov_add_fuzzer(dbcommon_text SOURCES dbcommon_text_fuzz.cpp LIBS dbcommon MAX_LEN 2048)
