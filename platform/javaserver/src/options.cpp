#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace standin {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Digits at the start of the IOR file's name: the launcher names it after the host process.
long pidFromRefFile(const std::string& refFile) {
    std::size_t slash = refFile.find_last_of("/\\");
    std::string name = slash == std::string::npos ? refFile : refFile.substr(slash + 1);
    long pid = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc() || end == name.data() || pid <= 0) return 0;
    return pid;
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, Options& options) {
    options = Options();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-classpath" || a == "-cp") {
            ++i;  // its value
        } else if (startsWith(a, "-DrefFile=")) {
            options.refFile = a.substr(10);
        } else if (startsWith(a, "-DjavaServerTimeout=")) {
            std::string v = a.substr(20);
            long seconds = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
            if (ec == std::errc() && end == v.data() + v.size())
                options.serverTimeoutSeconds = seconds;
        } else if (!a.empty() && a[0] == '-') {
            // another JVM option
        } else if (options.mainClass.empty()) {
            options.mainClass = a;
            break;  // what follows belongs to the program
        }
    }
    options.hostPid = pidFromRefFile(options.refFile);
    return !options.refFile.empty();
}

std::string maskSecretArgument(const std::string& argument) {
    std::size_t eq = argument.find('=');
    if (eq == std::string::npos) return argument;
    std::string key = argument.substr(0, eq);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* const kSecretWords[] = {"password", "passwd",     "pwd",       "secret",
                                               "token",    "passphrase", "credential"};
    for (const char* word : kSecretWords)
        if (key.find(word) != std::string::npos) return argument.substr(0, eq + 1) + "****";
    return argument;
}

}  // namespace standin
