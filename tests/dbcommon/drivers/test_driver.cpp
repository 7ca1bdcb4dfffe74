// A driver library for the loader tests: it tells which copy of it was loaded.
extern "C" __attribute__((visibility("default"))) const char* testDriverText() {
    return TEST_DRIVER_TEXT;
}
