// What the launcher's tests share: a configuration that names the stand-in Java server as
// the Java runtime and a private IOR folder of the test, the stand-in's script and call
// record, a short pause in place of the launcher's one-second steps, and the clean-up of
// every server a test started.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "config_fixture.h"
#include "javaserver.h"

namespace launchertest {

using namespace configtest;

inline constexpr const char16_t* kImplementationClass = u"com.tolvane.ovlov.KTIovlovImpl";
inline constexpr const char16_t* kServantName = u"ovlov";

inline std::atomic<int> g_pauses{0};

// A real pause, short enough that a launcher's failing steps end quickly; the configured
// number of steps leaves the stand-in seconds to start even on a loaded machine.
inline void shortPause(DWORD) {
    ++g_pauses;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

inline bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

class LauncherTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        std::filesystem::create_directories(iorFolder());
        ::chmod(iorFolder().c_str(), 0700);
        writeFile(scriptFile(), "");
        m_keys = {{"JavaDir", OVLOV_STANDIN_JAVA_DIR},
                  {"IORFileLocation", iorFolder().string()},
                  {"JavaServerStartupTimeout", "600"}};
        configure();
        g_pauses = 0;
        setJavaServerPause(&shortPause);
    }

    void TearDown() override {
        stopServer();
        setJavaServerPause(nullptr);
        ConfigTest::TearDown();
    }

    // Writes the configuration file with the keys of m_keys.
    void configure(const ConfigKeys& beans = {}) {
        writeFile(configFile(), configDocument(m_keys, beans));
    }
    void script(const std::string& text) { writeFile(scriptFile(), text); }

    int start() {
        CJavaServer* launcher = CJavaServer::getJavaServer();
        return launcher->startJavaServer(&m_server, kImplementationClass, kServantName,
                                         u"ovlov.dll");
    }

    // Asks the server to end and waits for its process, then releases what the launcher
    // holds, as the module's shut-down does.
    void stopServer() {
        CJavaServer* launcher = g_javaServerSingleton.load();
        if (!CORBA::is_nil(m_server)) {
            try {
                m_server->shutdownServer();
            } catch (...) {
            }
        }
        m_server = KTI_KTIjavaserver_JavaServer::_nil();
        if (!launcher) return;
        if (launcher->processInfo.hProcess)
            WaitForSingleObject(launcher->processInfo.hProcess, 10000);
        launcher->releaseORB();
        launcher->releaseProcess();
    }

    // Waits for the launched process to end; its exit code, or STILL_ACTIVE.
    DWORD waitForServerExit() {
        CJavaServer* launcher = g_javaServerSingleton.load();
        DWORD code = STILL_ACTIVE;
        if (!launcher || !launcher->processInfo.hProcess) return code;
        WaitForSingleObject(launcher->processInfo.hProcess, 10000);
        GetExitCodeProcess(launcher->processInfo.hProcess, &code);
        return code;
    }

    std::vector<std::string> standinLog() const { return lines(readFile(standinLogFile())); }
    int standinStarts() const {
        int n = 0;
        for (const auto& line : standinLog()) n += startsWith(line, "START ");
        return n;
    }
    // The arguments that the last stand-in received (its program name left out).
    std::vector<std::string> childArguments() const {
        std::vector<std::string> args;
        for (const auto& line : standinLog()) {
            if (startsWith(line, "START ")) args.clear();
            if (startsWith(line, "ARG ")) args.push_back(line.substr(line.find(' ', 4) + 1));
        }
        return args;
    }
    // The record lines of calls of one operation.
    std::vector<std::string> calls(const std::string& operation) const {
        std::vector<std::string> out;
        for (const auto& line : standinLog()) {
            if (!startsWith(line, "CALL ")) continue;
            std::size_t op = line.find(' ', 5) + 1;
            std::size_t end = line.find(' ', op);
            if (line.substr(op, end == std::string::npos ? end : end - op) == operation)
                out.push_back(end == std::string::npos ? "" : line.substr(end + 1));
        }
        return out;
    }

    std::filesystem::path iorFolder() const { return root() / "ior"; }
    std::filesystem::path iorFile() const {
        return iorFolder() / (std::to_string(getpid()) + ".IOR");
    }
    std::filesystem::path lockFile() const {
        return iorFolder() / ("ovdb_javaserver_" + std::to_string(getpid()) + ".lck");
    }
    std::filesystem::path configFile() const { return root() / "OVConfig.xml"; }
    // Named as a secret input: a script may hand the stand-in the logon answers it returns.
    std::filesystem::path scriptFile() const { return root() / "script.secret"; }
    std::filesystem::path standinLogFile() const { return root() / "standin.log"; }

    ConfigKeys m_keys;
    KTI_KTIjavaserver_JavaServer_var m_server;

private:
    ScopedEnv m_configVariable{"OVConfig11", configFile().string()};
    ScopedEnv m_scriptVariable{"JAVASERVER_STANDIN_SCRIPT", scriptFile().string()};
    ScopedEnv m_logVariable{"JAVASERVER_STANDIN_LOG", standinLogFile().string()};
    ScopedEnv m_loggingDir{"LOGGING_DIR", std::nullopt};
    ScopedEnv m_ssl{"TVX_SSL_JVMOPTIONS", std::nullopt};
};

}  // namespace launchertest
