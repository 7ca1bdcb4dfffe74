// What the stand-in takes from the Java command line that the launcher builds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct Options {
    std::string refFile;            // -DrefFile=
    long serverTimeoutSeconds = 0;  // -DjavaServerTimeout=, 0: none given
    std::string mainClass;          // the first argument that is no option
    long hostPid = 0;               // the host's process id, from the name of the IOR file
};

// JVM options (-X..., -D... of other names, -classpath and its value) are skipped as the
// Java runtime would take them. False when no -DrefFile= is given.
bool parseOptions(const std::vector<std::string>& args, Options& options);

// The argument with the value of a secret-looking property (-D...password=..., a token, a key
// pass phrase, ...) replaced by "****", for logs.
std::string maskSecretArgument(const std::string& argument);

}  // namespace standin
