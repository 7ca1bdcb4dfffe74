// The Java command line as the child received it, for a table of configurations.
#include "launcher_fixture.h"
#include "sentinel.h"

namespace {

using namespace launchertest;

constexpr const char* kMainClass = "com.tolvane.ovdb.javaserver.OVDB_JavaServerImpl";

struct CommandLineCase {
    const char* name;
    ConfigKeys keys;           // added to the base configuration
    ConfigKeys beans;          // the JavaBeans section
    const char* jvmOptions;    // registry value "JVMOptions", or null
    const char* loggingDir;    // LOGGING_DIR, or null
    const char* ssl;           // TVX_SSL_JVMOPTIONS, or null
    const char* classPathEnv;  // CLASSPATH, or null
    // The arguments before and after the fixed ones, with <root> for the test's folder.
    std::vector<std::string> leading;
    std::vector<std::string> trailing;
    std::string loggingArgument;  // empty: the temporary folder
};

// Options that carry the suite's password.
const std::string kJvmOptions =
    std::string("-Da=1;-Db=2;-Dkey.password=") + testsupport::kSentinelPassword;
const std::string kSslOptions =
    std::string("-Djavax.net.ssl.trustStore=/etc/trust.jks -Djavax.net.ssl.trustStorePassword=") +
    testsupport::kSentinelPassword;

void PrintTo(const CommandLineCase& value, std::ostream* out) {
    *out << value.name;
}

class LauncherCommandLine : public LauncherTest,
                            public testing::WithParamInterface<CommandLineCase> {
protected:
    std::string expand(std::string text) const {
        const std::string mark = "<root>";
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), root().string());
        return text;
    }
};

TEST_P(LauncherCommandLine, ReachesTheChildAsBuilt) {
    const CommandLineCase& c = GetParam();
    for (const auto& [key, value] : c.keys) m_keys[key] = expand(value);
    ConfigKeys beans;
    for (const auto& [key, value] : c.beans) beans[key] = expand(value);
    configure(beans);
    if (c.jvmOptions)
        setRegistryString(HKEY_CURRENT_USER, u"Software\\Tolvane\\Suite 12.0\\Orvane Reports",
                          u"JVMOptions", wide(c.jvmOptions));
    std::optional<ScopedEnv> loggingDir, ssl, classPath;
    if (c.loggingDir) loggingDir.emplace("LOGGING_DIR", expand(c.loggingDir));
    if (c.ssl) ssl.emplace("TVX_SSL_JVMOPTIONS", std::string(c.ssl));
    if (c.classPathEnv) classPath.emplace("CLASSPATH", expand(c.classPathEnv));

    ASSERT_EQ(start(), 1) << log();
    if (c.jvmOptions)  // it held the password
        testsupport::removeRegistryValue(
            HKEY_CURRENT_USER, u"Software\\Tolvane\\Suite 12.0\\Orvane Reports", u"JVMOptions");

    std::vector<std::string> expected;
    for (const auto& a : c.leading) expected.push_back(expand(a));
    expected.push_back("-Xms32000000");
    expected.push_back("-Xmx64000000");
    const std::vector<std::string>& rest = c.trailing;
    auto classPathAt = std::find(rest.begin(), rest.end(), "-classpath");
    if (classPathAt != rest.end()) {
        expected.push_back("-classpath");
        expected.push_back(expand(*(classPathAt + 1)));
    }
    expected.push_back("-DrefFile=" + iorFile().string());
    expected.push_back("-DjavaServerTimeout=1800");
    expected.push_back("-DloggingLevel=20");
    expected.push_back("-DloggingDir=" +
                       (c.loggingArgument.empty() ? temp().string() : expand(c.loggingArgument)));
    expected.push_back("-DnumberOfThreads=100");
    for (auto it = rest.begin(); it != rest.end(); ++it) {
        if (it == classPathAt) {
            ++it;
            continue;
        }
        expected.push_back(expand(*it));
    }
    expected.push_back(kMainClass);
    EXPECT_EQ(childArguments(), expected);

    // The trace of the command line carries no secret, and neither does the child's record.
    EXPECT_NE(log().find("Command Line: " + std::string(OVLOV_STANDIN_JAVA_DIR) + "/java "),
              std::string::npos)
        << log();
    EXPECT_EQ(log().find(testsupport::kSentinelPassword), std::string::npos) << log();
    EXPECT_EQ(readFile(standinLogFile()).find(testsupport::kSentinelPassword), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, LauncherCommandLine,
    testing::Values(
        CommandLineCase{"Plain", {}, {}, nullptr, nullptr, nullptr, nullptr, {}, {}, ""},
        CommandLineCase{"JvmOptionsSplitAtSemicolons",
                        {},
                        {},
                        kJvmOptions.c_str(),
                        nullptr,
                        nullptr,
                        nullptr,
                        {"-Da=1", "-Db=2", "-Dkey.password=****"},
                        {},
                        ""},
        CommandLineCase{"LoggingFolderWithABlank",
                        {},
                        {},
                        nullptr,
                        "<root>\\Program Files\\Logs\\",
                        nullptr,
                        nullptr,
                        {},
                        {},
                        "<root>/Program Files/Logs"},
        CommandLineCase{
            "PortAndSslOptions",
            {{"TVXOrbPort", "4711"}},
            {},
            nullptr,
            nullptr,
            kSslOptions.c_str(),
            nullptr,
            {},
            {"-Dtolvane.enterprise.orb.port=4711", "-Djavax.net.ssl.trustStore=/etc/trust.jks",
             "-Djavax.net.ssl.trustStorePassword=****"},
            ""},
        CommandLineCase{
            "ClassPathMerged",
            {{"Classpath", "a.jar;X\\OVDBXMLExternal.jar;c.jar;${CLASSPATH};<root>/my jars/d.jar"}},
            {{"JavaBeansClassPath", "beans\\b.jar"}},
            nullptr,
            nullptr,
            nullptr,
            "<root>/env.jar",
            {},
            {"-classpath",
             "a.jar:c.jar:X/OVDBXMLExternal.jar:<root>/env.jar:<root>/my jars/d.jar:beans/b.jar"},
            ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
