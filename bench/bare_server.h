// What the benchmarks that run the stand-in Java server beside a bare omniORB server share:
// the stand-in's configuration, the bare server as a second run of the same program (it
// publishes its object's IOR in a file and ends when told to, or when its parent is gone),
// and the small file helpers of both sides.
#pragma once

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "orb/orb.h"
#include "vevid/swcharstring.h"
#include "win32/process.h"

namespace bench {

// Through stdio with "e": no descriptor of ours reaches a child.
inline void writeText(const std::filesystem::path& path, const std::string& text) {
    if (std::FILE* f = std::fopen(path.c_str(), "we")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

inline std::string readText(const std::filesystem::path& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "re")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// A registry folder of its own below root, and the launcher's configuration: the stand-in
// Java server's folder as the Java runtime, its IOR files in a private folder below root.
inline void configureStandIn(const std::filesystem::path& root, const std::string& javaDir) {
    std::filesystem::create_directories(root / "registry");
    std::filesystem::create_directories(root / "ior");
    std::filesystem::permissions(root / "ior", std::filesystem::perms::owner_all);
    setenv("OVLOV_REGISTRY_DIR", (root / "registry").c_str(), 1);
    writeText(root / "OVConfig.xml",
              "<Javaserver-configuration><DataDriverCommon><JavaDir>" + javaDir +
                  "</JavaDir><IORFileLocation>" + (root / "ior").string() +
                  "</IORFileLocation></DataDriverCommon></Javaserver-configuration>\n");
    setenv("OVConfig11", (root / "OVConfig.xml").c_str(), 1);
}

// The bare server's side: serves the servant until its done() says so or the parent ends.
// Servant is a POA servant class with bool done().
template <class Servant>
int serveBare(Servant* made, const std::string& iorFile) {
    const pid_t parent = getppid();
    int argc = 0;
    CORBA::ORB_var orb = orb::initServerOrb(argc, nullptr);
    CORBA::Object_var rootObject = orb->resolve_initial_references("RootPOA");
    PortableServer::POA_var poa = PortableServer::POA::_narrow(rootObject);
    PortableServer::Servant_var<Servant> servant(made);
    PortableServer::ObjectId_var id = poa->activate_object(servant.in());
    CORBA::Object_var reference = poa->id_to_reference(id);
    PortableServer::POAManager_var manager = poa->the_POAManager();
    manager->activate();
    CORBA::String_var ior = orb->object_to_string(reference);
    const std::string temporary = iorFile + ".tmp";
    writeText(temporary, ior.in());
    std::filesystem::rename(temporary, iorFile);
    while (!servant->done() && getppid() == parent)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    orb->shutdown(true);
    orb->destroy();
    return 0;
}

// The client's side: runs this program again with the arguments (each quoted) and waits for
// the IOR file it publishes.
inline bool startBare(const std::string& arguments, const std::filesystem::path& iorFile,
                      PROCESS_INFORMATION& process) {
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    SWCharString line = SWCharString::fromUtf8(
        "\"" + std::string(self, static_cast<std::size_t>(n)) + "\" " + arguments);
    std::u16string modifiable = line.str();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, modifiable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    for (int i = 0; i < 400 && !std::filesystem::exists(iorFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::filesystem::exists(iorFile);
}

// Waits for the bare server's end and closes its handles.
inline void reapBare(PROCESS_INFORMATION& process) {
    if (!process.hProcess) return;
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = PROCESS_INFORMATION{};
}

}  // namespace bench
