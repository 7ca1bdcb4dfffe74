// The stand-in Java server. The launcher starts it as it starts the Java runtime; it
// publishes its JavaServer object in the IOR file named by -DrefFile= and answers from the
// script named by JAVASERVER_STANDIN_SCRIPT, recording what it receives in the file named by
// JAVASERVER_STANDIN_LOG. With JAVASERVER_STANDIN_SERVERS naming a server list
// (server_list.h) it serves real lists from the repository store and the servers' SQLite
// files instead; the script's exit-at, crash, delay and raise= still apply. It ends on
// shutdownServer, when its host process is gone, or when it has been idle for -DjavaServerTimeout=
// seconds. JAVASERVER_STANDIN_WATCH_HOST=0 turns the watch on the host off, as a Java server has
// none: then only shutdownServer and the idle time end it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "call_log.h"
#include "com/objbase.h"
#include "options.h"
#include "orb/orb.h"
#include "real_lists.h"
#include "script.h"
#include "servant.h"

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The whole file appears at once: written under a temporary name, then renamed.
bool publish(const std::string& path, const std::string& text) {
    std::string temporary = path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool hostGone(long hostPid, pid_t parent) {
    if (parent != 1 && ::getppid() != parent) return true;  // the parent ended: we were handed on
    return hostPid > 0 && ::kill(static_cast<pid_t>(hostPid), 0) != 0 && errno == ESRCH;
}

}  // namespace

int main(int argc, char** argv) {
    const pid_t parent = ::getppid();
    const bool watchHost = environment("JAVASERVER_STANDIN_WATCH_HOST") != "0";
    std::vector<std::string> args(argv + 1, argv + argc);
    standin::CallLog log(environment("JAVASERVER_STANDIN_LOG"));
    log.line("START pid=" + std::to_string(::getpid()) + " parent=" + std::to_string(parent));
    if (!watchHost) log.line("HOST not watched");
    for (std::size_t i = 0; i < args.size(); ++i)
        log.line("ARG " + std::to_string(i) + " " + standin::maskSecretArgument(args[i]));

    standin::Options options;
    if (!standin::parseOptions(args, options)) {
        log.line("EXIT no -DrefFile");
        std::fprintf(stderr, "no -DrefFile= given\n");
        return 2;
    }
    for (char& c : options.refFile)
        if (c == '\\') c = '/';
    log.line("MAIN " + standin::quoteText(options.mainClass));

    standin::Script script;
    std::string scriptPath = environment("JAVASERVER_STANDIN_SCRIPT");
    if (!scriptPath.empty()) {
        std::string error;
        if (!standin::Script::load(scriptPath, script, error)) {
            log.line("EXIT bad script: " + error);
            return 2;
        }
    }
    std::unique_ptr<standin::RealLists> lists;
    std::string serversPath = environment("JAVASERVER_STANDIN_SERVERS");
    if (!serversPath.empty()) {
        standin::ServerList servers;
        std::string error;
        if (!standin::ServerList::load(serversPath, servers, error)) {
            log.line("EXIT bad server list: " + error);
            return 2;
        }
        // The report-model objects travel through the serializer component, by activation.
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
            log.line("EXIT no COM");
            return 2;
        }
        lists = std::make_unique<standin::RealLists>(std::move(servers));
        log.line("LISTS real");
    }
    struct ComScope {
        bool active;
        ~ComScope() {
            if (active) CoUninitialize();
        }
    } comScope{lists != nullptr};

    switch (script.iorMode()) {
        case standin::IorMode::None:
            log.line("EXIT no IOR file");
            return 0;
        case standin::IorMode::Empty:
            publish(options.refFile, "");
            log.line("EXIT empty IOR file");
            return 0;
        default:
            break;
    }

    ::signal(SIGPIPE, SIG_IGN);
    int status = 0;
    try {
        int orbArgc = 0;
        CORBA::ORB_var orb = orb::initServerOrb(orbArgc, nullptr);
        CORBA::Object_var rootObject = orb->resolve_initial_references("RootPOA");
        PortableServer::POA_var poa = PortableServer::POA::_narrow(rootObject);
        PortableServer::Servant_var<standin::StandInServant> servant(
            new standin::StandInServant(script, log, lists.get()));
        PortableServer::ObjectId_var id = poa->activate_object(servant.in());
        CORBA::Object_var reference = poa->id_to_reference(id);
        CORBA::String_var ior = orb->object_to_string(reference);

        if (script.iorMode() == standin::IorMode::Dead) {
            orb->destroy();  // no one answers at that address any more
            publish(options.refFile, ior.in());
            log.line("EXIT dead IOR file");
            return 0;
        }

        PortableServer::POAManager_var manager = poa->the_POAManager();
        manager->activate();
        if (!publish(options.refFile, ior.in())) {
            log.line("EXIT cannot write the IOR file");
            orb->destroy();
            return 3;
        }
        log.line("READY");

        const auto idleLimit = std::chrono::seconds(options.serverTimeoutSeconds);
        std::string reason;
        for (;;) {
            if (servant->waitForShutdown(kPollInterval)) {
                reason = "shutdownServer";
                break;
            }
            if (watchHost && hostGone(options.hostPid, parent)) {
                reason = "host gone";
                break;
            }
            if (options.serverTimeoutSeconds > 0 && servant->idleTime() > idleLimit) {
                reason = "idle";
                break;
            }
        }
        orb->shutdown(true);
        orb->destroy();
        log.line("EXIT " + reason);
    } catch (const CORBA::Exception& e) {
        log.line(std::string("EXIT ORB failure ") + e._name());
        status = 4;
    }
    return status;
}
