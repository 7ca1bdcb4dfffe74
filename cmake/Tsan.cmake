# The ThreadSanitizer configuration, and the label "threaded" of the tests that run threads of
# their own: scripts/tsan.sh builds those tests with OVLOV_TSAN and runs `ctest -L threaded`.
option(OVLOV_TSAN "Build with ThreadSanitizer" OFF)
if(OVLOV_TSAN)
  if(OVLOV_SANITIZE)
    message(FATAL_ERROR "OVLOV_TSAN cannot be combined with OVLOV_SANITIZE: ThreadSanitizer "
                        "and AddressSanitizer exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The test programs whose tests start threads (ovlov_add_test_dir gives their tests the label),
# and one target that builds them with all they load at run time.
set(OVLOV_THREADED_TESTS
    com_activation_test com_errorinfo_test
    javadbdll_launcher_calls_test javadbdll_launcher_lifecycle_test
    javadbdll_xml_parser_start_test
    msxml_dom_test
    orb_startup_test
    ovlov_com_error_test ovlov_logger_facade_test ovlov_module_startup_test
    ovlov_nxlov_load_test ovlov_nxlov_object_test
    vevid_cs_wrapper_test
    win32_errors_test win32_locale_test win32_memory_test win32_module_test win32_process_test
    win32_registry_test win32_sync_test win32_wchar16_test)
add_custom_target(ovlov_threaded_tests)
