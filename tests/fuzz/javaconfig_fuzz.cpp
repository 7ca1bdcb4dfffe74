// The Java server's configuration file reader and its ${NAME} expansion over arbitrary
// files: the settings read as the launcher reads them before a start-up (the file named by
// OVConfig11), the command line built from them and its trace copy with the secrets masked.
//
// Input: an optional block of environment variables, lines NAME=VALUE ended by a NUL byte,
// then the file. Each NAME becomes the variable FZ_NAME for the one run, so that the file's
// ${FZ_...} references have values (and values further references).
#include <string_view>
#include <vector>

#include "javaserver_config.h"
#include "javaserver_launch.h"
#include "module_fuzz_support.h"
#include "win32/env.h"

namespace {

constexpr std::size_t kMaxVariables = 8;

// Sets the variables of the block; their names, to unset them again.
std::vector<std::u16string> setVariables(std::string_view block) {
    std::vector<std::u16string> names;
    while (!block.empty() && names.size() < kMaxVariables) {
        const std::size_t end = std::min(block.find('\n'), block.size());
        const std::string_view line = block.substr(0, end);
        block.remove_prefix(std::min(end + 1, block.size()));
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        const std::u16string name = u"FZ_" + fuzzsupport::textOf(line.substr(0, equals));
        if (name.find(u'=') != std::u16string::npos) continue;
        const std::u16string value = fuzzsupport::textOf(line.substr(equals + 1));
        if (SetEnvironmentVariableW(name.c_str(), value.c_str())) names.push_back(name);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::registryFolder();
    setenv("OVConfig11", (fuzzsupport::runFolder() / "OVConfig.xml").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    std::vector<std::u16string> names;
    std::string_view file = input;
    if (nul != std::string_view::npos) {
        names = setVariables(input.substr(0, nul));
        file = input.substr(nul + 1);
    }
    fuzzsupport::writeFile(fuzzsupport::runFolder() / "OVConfig.xml",
                           reinterpret_cast<const std::uint8_t*>(file.data()), file.size());

    JavaServerSettings settings;
    settings.readConfiguration(u"ovlov.dll");
    const javaserver::JavaCommandLine command = javaserver::buildJavaCommandLine(settings);
    maskSecretOptions(command.join());

    for (const std::u16string& name : names) SetEnvironmentVariableW(name.c_str(), nullptr);
    return 0;
}
