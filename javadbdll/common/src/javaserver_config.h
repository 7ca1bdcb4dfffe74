// The settings of the Java server: where the runtime is, its class path, the IOR file, time-
// outs, threads, port and heap limits. They come from the XML configuration file, or from
// built-in defaults when the file cannot be read, and are settled again before every start-up.
#pragma once

#include <cstdint>

#include "configtext.h"

// Source name of the launcher's traces.
inline constexpr const char* kJavaServerSource = "..\\..\\javadbdll\\common\\src\\javaserver";

struct JavaServerSettings {
    // Each text is null until first set. classPath may stay null or empty and orbPort null;
    // the others are set by either function below.
    SettingText classPath;
    SettingText javaExecutable;
    SettingText iorFilePath;
    SettingText serverTimeout;
    SettingText numberOfThreads;
    SettingText orbPort;
    SettingText maxHeap;
    SettingText minHeap;
    // Seconds to wait for the IOR file after a launch.
    std::int32_t startupTimeout = 0;

    // From the configuration file, or the built-in defaults when it cannot be found or
    // parsed. Never fails; the module file name does not change the settings.
    void readConfiguration(const WCHAR* moduleFileName);
    // The built-in defaults. Never fails; orbPort is left as it is.
    void setDefaultConfiguration();
};

// The folder for IOR files when none is configured: private to the user (mode 0700, owned by
// the user, not a link) below the system's temporary folder, so that no other user can plant
// or read an IOR file there. Ends with a separator; empty when no such folder can be had.
SWCharString privateIorDirectory();
