/*
 * Checks how JavaServerSettings turns OVConfig.xml, environment variables and the registry into
 * the settings for starting the Java server. A test writes a configuration with configure(), calls
 * read() and compares the members as narrow text, or searches the trace that log() returns. The
 * fixture keeps one settings object, so a second read() shows which values survive from the first;
 * tables whose rows must not influence each other build a fresh object per row. Paths in the
 * expected values depend on the process and user id, so they are put together at run time.
 */
#include "javaserver_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include "config_fixture.h"

namespace {

using namespace configtest;

std::string pid() {
    return std::to_string(getpid());
}

// Adds the configuration file, its environment variable and a settings object to the shared
// fixture. A test that never calls configure() runs without OVConfig11, unless it sets the
// variable itself.
class JavaServerConfig : public ConfigTest {
protected:
    // Writes OVConfig.xml and names it in OVConfig11.
    void configure(const ConfigKeys& common, const ConfigKeys& beans = {}) {
        writeFile(configFile(), configDocument(common, beans));
        // emplace() destroys the earlier ScopedEnv before it builds the next, so two of them never
        // hold the same variable at once when a test configures repeatedly.
        m_configVariable.emplace("OVConfig11", configFile().string());
    }
    std::filesystem::path configFile() const { return root() / "java" / "OVConfig.xml"; }
    // Reads into the same object each time and returns it, so values of an earlier read can carry
    // over.
    JavaServerSettings& read() {
        settings.readConfiguration(u"ovlov.dll");
        return settings;
    }
    // The folder that takes IOR files when none is configured.
    std::string privateFolder() const {
        // Built from the effective user id, the same id that the folder's owner is compared with
        // below.
        return temp().string() + "/ovlov-" + std::to_string(geteuid());
    }

    JavaServerSettings settings;

private:
    std::optional<ScopedEnv> m_configVariable;
};

std::string text(const SettingText& member) {
    return narrow(settingText(member));
}

TEST_F(JavaServerConfig, ReadsEveryKeyOfTheConfigurationFile) {
    std::filesystem::create_directories(root() / "jre" / "bin");
    std::filesystem::create_directories(root() / "ior");
    ScopedEnv jre("JRE_HOME", (root() / "jre").string());
    configure({{"JavaDir", "${JRE_HOME}\\bin"},
               {"Classpath", " a.jar ; X\\OVDBXMLExternal.jar;c.jar;${CLASSPATH};d.jar"},
               {"IORFileLocation", (root() / "ior").string() + "\\"},
               {"NumberOfThreads", "8"},
               {"TVXOrbPort", "12345"},
               {"JavaServerTimeout", "120"},
               {"JVMMinHeap", "40000000"},
               {"JVMMaxHeap", "80000000"},
               {"JavaServerStartupTimeout", "45"}},
              {{"JavaBeansClassPath", "beans dir\\b.jar"}});
    read();
    const std::string java = (root() / "jre" / "bin").string() + "/java";
    // Blanks around entries are dropped, and the OVDBXMLExternal.jar entry moves behind "c.jar",
    // directly before "${CLASSPATH}". That reference stays as text because the variable is not set
    // here. The JavaBeans path comes last, in quotes because it contains a blank.
    const std::string classPath =
        "a.jar;c.jar;X\\OVDBXMLExternal.jar;${CLASSPATH};d.jar;\"beans dir\\b.jar\"";
    // The configured folder already ends in a backslash and no second one is added. The process id
    // names the file, so servers started by different processes get different files.
    const std::string ior = (root() / "ior").string() + "\\" + pid() + ".IOR";
    EXPECT_EQ(text(settings.javaExecutable), java);
    EXPECT_EQ(text(settings.classPath), classPath);
    EXPECT_EQ(text(settings.iorFilePath), ior);
    EXPECT_EQ(text(settings.numberOfThreads), "8");
    EXPECT_EQ(text(settings.orbPort), "12345");
    EXPECT_EQ(text(settings.serverTimeout), "120");
    EXPECT_EQ(text(settings.minHeap), "40000000");
    EXPECT_EQ(text(settings.maxHeap), "80000000");
    EXPECT_EQ(settings.startupTimeout, 45);

    const std::string trace = log();
    // The last two entries are spelled as std::string because the element type of a braced list in
    // a range-for is deduced, and a mix of std::string and plain literals would not compile.
    for (const std::string& line : {"L20: XML config file - JavaDir = " + java + "\n",
                                    "L20: XML config file - CLASSPATH = " + classPath + "\n",
                                    "L20: XML config file - IORFileLocation = " + ior + "\n",
                                    std::string("L20: XML config file - NumberOfThreads = 8\n"),
                                    std::string("L20: XML config file - TVX Orb Port = 12345\n")}) {
        EXPECT_NE(trace.find(line), std::string::npos) << line << "in\n" << trace;
    }
    EXPECT_NE(trace.find("javadbdll\\common\\src\\javaserver("), std::string::npos);
    // The timeout takes effect, as checked above, but is not written to the trace.
    EXPECT_EQ(trace.find("JavaServerTimeout"), std::string::npos);
}

TEST_F(JavaServerConfig, FindsTheFileInTheSharedFiles) {
    // OVConfig11 is not set here, so the file is found through the registry value instead, under
    // "java" in the CommonFiles folder.
    writeFile(root() / "common" / "java" / "OVConfig.xml",
              configDocument({{"NumberOfThreads", "7"}}));
    setRegistryString(HKEY_LOCAL_MACHINE, kSharedKey, u"CommonFiles",
                      wide((root() / "common").string()));
    read();
    EXPECT_EQ(text(settings.numberOfThreads), "7");
}

// One key at a time, the others missing: each rule with its range and its default.
TEST_F(JavaServerConfig, MissingAndOutOfRangeValuesTakeTheirDefaults) {
    struct Row {
        ConfigKeys keys;
        // A pointer to member lets one table check different settings; the loop applies it with
        // fresh.*row.member.
        SettingText JavaServerSettings::*member;
        std::string expected;
    };
    using S = JavaServerSettings;
    // The server timeout has two fallbacks: 0 or text gives 1800, while other values below 60,
    // even -5, are raised to 60. The maximum heap may not be below the minimum: with a minimum of
    // 100000000, a maximum of 90000000 becomes 100000000. Without a usable maximum the larger of
    // 64000000 and the minimum is taken, so a minimum of 50000000 still gives 64000000, while
    // 48000000 is accepted because the minimum is then 32000000.
    const Row rows[] = {
        {{}, &S::serverTimeout, "1800"},
        {{{"JavaServerTimeout", "0"}}, &S::serverTimeout, "1800"},
        {{{"JavaServerTimeout", "abc"}}, &S::serverTimeout, "1800"},
        {{{"JavaServerTimeout", "45"}}, &S::serverTimeout, "60"},
        {{{"JavaServerTimeout", "-5"}}, &S::serverTimeout, "60"},
        {{{"JavaServerTimeout", "60"}}, &S::serverTimeout, "60"},
        {{{"JavaServerTimeout", "61"}}, &S::serverTimeout, "61"},
        {{{"JavaServerTimeout", " 120 "}}, &S::serverTimeout, "120"},
        {{}, &S::numberOfThreads, "100"},
        {{{"NumberOfThreads", "0"}}, &S::numberOfThreads, "100"},
        {{{"NumberOfThreads", "-3"}}, &S::numberOfThreads, "100"},
        {{{"NumberOfThreads", "1"}}, &S::numberOfThreads, "1"},
        {{}, &S::minHeap, "32000000"},
        {{{"JVMMinHeap", "16000000"}}, &S::minHeap, "32000000"},
        {{{"JVMMinHeap", "32000000"}}, &S::minHeap, "32000000"},
        {{{"JVMMinHeap", "32000001"}}, &S::minHeap, "32000001"},
        {{}, &S::maxHeap, "64000000"},
        {{{"JVMMaxHeap", "48000000"}}, &S::maxHeap, "48000000"},
        {{{"JVMMaxHeap", "10"}}, &S::maxHeap, "64000000"},
        {{{"JVMMinHeap", "100000000"}}, &S::maxHeap, "100000000"},
        {{{"JVMMinHeap", "50000000"}}, &S::maxHeap, "64000000"},
        {{{"JVMMinHeap", "100000000"}, {"JVMMaxHeap", "90000000"}}, &S::maxHeap, "100000000"},
        {{{"JVMMinHeap", "100000000"}, {"JVMMaxHeap", "200000000"}}, &S::maxHeap, "200000000"},
        {{}, &S::javaExecutable, "java"},
        {{{"JavaDir", "/no/such/folder"}}, &S::javaExecutable, "java"},
        {{}, &S::orbPort, ""},
    };
    for (const Row& row : rows) {
        configure(row.keys);
        // A new object per row, so no value of the row before can pass for a default.
        JavaServerSettings fresh;
        fresh.readConfiguration(u"ovlov.dll");
        EXPECT_EQ(text(fresh.*row.member), row.expected) << configDocument(row.keys);
    }

    struct TimeoutRow {
        const char* configured;
        std::int32_t expected;
    };
    // The range 1 to 600 is accepted with both ends; anything else gives 30 and is not moved to
    // the nearer end. A null pointer stands for a missing key.
    const TimeoutRow timeouts[] = {{nullptr, 30}, {"0", 30}, {"601", 30}, {"-1", 30},
                                   {"x", 30},     {"1", 1},  {"600", 600}};
    for (const TimeoutRow& row : timeouts) {
        configure(row.configured ? ConfigKeys{{"JavaServerStartupTimeout", row.configured}}
                                 : ConfigKeys{});
        EXPECT_EQ(read().startupTimeout, row.expected)
            << (row.configured ? row.configured : "none");
    }
}

TEST_F(JavaServerConfig, ClassPathMergesExpandsAndQuotes) {
    configure({{"Classpath", "a.jar;X\\OVDBXMLExternal.jar;c.jar;${CLASSPATH};d.jar"}});
    EXPECT_EQ(text(read().classPath), "a.jar;c.jar;X\\OVDBXMLExternal.jar;${CLASSPATH};d.jar");

    // Set only after the first read, which had to see the variable undefined. Now the reference is
    // replaced, and the blank in the host's path brings quotes around that entry.
    ScopedEnv hostPath("CLASSPATH", "/opt/host lib/h.jar");
    // The JavaBeans section may also stand inside DataDriverCommon.
    configure({{"Classpath", "X\\OVDBXMLExternal.jar;${CLASSPATH}"},
               {"JavaBeans", "<JavaBeansClassPath>b.jar</JavaBeansClassPath>"}});
    EXPECT_EQ(text(read().classPath), "X\\OVDBXMLExternal.jar;\"/opt/host lib/h.jar\";b.jar");
}

TEST_F(JavaServerConfig, AnEmptyClassPathKeepsTheOneBefore) {
    configure({});
    // Null, not an empty text: with no class path configured the member is never set.
    EXPECT_EQ(read().classPath, nullptr);
    configure({{"Classpath", "a.jar"}});
    EXPECT_EQ(text(read().classPath), "a.jar");
    // A lone separator between blanks leaves no entry, which counts as no class path, so "a.jar"
    // stays.
    configure({{"Classpath", " ; "}}, {{"JavaBeansClassPath", ""}});
    EXPECT_EQ(text(read().classPath), "a.jar");
}

TEST_F(JavaServerConfig, IorFolderFallsBackToAPrivateFolder) {
    std::filesystem::create_directories(root() / "ior");
    ScopedEnv iorDir("IOR_DIR", (root() / "ior").string());
    struct Row {
        const char* configured;
        std::string folder;
    };
    // A folder is used only if it exists after its references are expanded. A missing key, an
    // absent folder and a reference to an unset variable all lead to the private folder.
    const Row rows[] = {
        {"${IOR_DIR}", (root() / "ior").string()},
        {nullptr, privateFolder()},
        {"/no/such/folder", privateFolder()},
        {"${UNSET_IOR_DIR}", privateFolder()},
    };
    for (const Row& row : rows) {
        configure(row.configured ? ConfigKeys{{"IORFileLocation", row.configured}} : ConfigKeys{});
        EXPECT_EQ(text(read().iorFilePath), row.folder + "\\" + pid() + ".IOR")
            << (row.configured ? row.configured : "none");
    }
    struct stat st;
    // lstat() looks at the entry itself; stat() would follow a link and report the folder behind
    // it.
    ASSERT_EQ(lstat(privateFolder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(JavaServerConfig, APrivateFolderThatIsNotSafeIsNotUsed) {
    // A link in place of the folder is never followed.
    std::filesystem::create_directories(root() / "elsewhere");
    std::filesystem::create_directory_symlink(root() / "elsewhere", privateFolder());
    EXPECT_EQ(privateIorDirectory(), u"");
    configure({});
    // With the private folder refused as well, the path falls back to the root of drive C.
    EXPECT_EQ(text(read().iorFilePath), "C:\\" + pid() + ".IOR");
    // Removes the link and not its target, which frees the name for a real folder.
    std::filesystem::remove(privateFolder());

    // A folder of the user's own that others may enter is closed first.
    std::filesystem::create_directories(privateFolder());
    // Set explicitly, because the umask limits the mode that create_directories() gives.
    chmod(privateFolder().c_str(), 0777);
    EXPECT_EQ(privateIorDirectory(), wide(privateFolder() + "/"));
    struct stat st;
    ASSERT_EQ(stat(privateFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(JavaServerConfig, JavaDirExpandsAndMustExist) {
    std::filesystem::create_directories(root() / "jdk" / "bin");
    ScopedEnv jdk("JDK_DIR", (root() / "jdk").string());
    // The variable refers to itself, so the expansion has to end by itself; what it leaves names
    // no existing folder, and plain "java" is used.
    ScopedEnv loop("LOOP_DIR", "${LOOP_DIR}\\x");
    struct Row {
        const char* configured;
        std::string expected;
    };
    const Row rows[] = {
        {"${JDK_DIR}\\bin", (root() / "jdk" / "bin").string() + "/java"},
        {"${JDK_DIR}/missing", "java"},
        {"${LOOP_DIR}", "java"},
        {"", "java"},
    };
    for (const Row& row : rows) {
        configure({{"JavaDir", row.configured}});
        EXPECT_EQ(text(read().javaExecutable), row.expected) << row.configured;
    }
}

// A value whose references bring in far more than a buffer holds is cut to its buffer like
// any long value, and the other keys are read as configured.
TEST_F(JavaServerConfig, AValueOfManyLongReferencesKeepsTheRestOfTheFile) {
    std::string refs;
    // 8192 references of 32768 characters each would expand to 268,435,456 characters.
    for (int i = 0; i < 8192; ++i) refs += "${LONG}";
    ScopedEnv many("MANY", refs);
    ScopedEnv longValue("LONG", std::string(32768, 'v'));
    configure({{"JavaDir", "${MANY}"},
               {"Classpath", "${MANY}"},
               {"NumberOfThreads", "7"},
               {"JavaServerStartupTimeout", "45"}});
    read();
    EXPECT_EQ(text(settings.javaExecutable), "java");
    // The class path keeps its first 3999 characters. The cut JavaDir names no existing folder, so
    // it falls back to "java".
    EXPECT_EQ(text(settings.classPath), std::string(3999, 'v'));
    EXPECT_EQ(text(settings.numberOfThreads), "7");
    EXPECT_EQ(settings.startupTimeout, 45);
}

TEST_F(JavaServerConfig, AnOrbPortStaysUntilAnotherIsConfigured) {
    configure({{"TVXOrbPort", "2001"}});
    EXPECT_EQ(text(read().orbPort), "2001");
    configure({});
    EXPECT_EQ(text(read().orbPort), "2001");
    // Even resetting to the defaults leaves the port alone, unlike settings that have a default of
    // their own.
    settings.setDefaultConfiguration();
    EXPECT_EQ(text(settings.orbPort), "2001");
}

TEST_F(JavaServerConfig, WithoutAnyConfigurationTheBuiltInDefaults) {
    read();
    EXPECT_NE(log().find("L10: The environment variable OVConfig11 is not defined\n"),
              std::string::npos)
        << log();
    // privateIorDirectory() ends its result with "/", and the defaults put a backslash behind it.
    // With a configuration file the same folder appears without the slash.
    EXPECT_EQ(text(settings.iorFilePath), privateFolder() + "/\\" + pid() + ".IOR");
    EXPECT_EQ(text(settings.classPath), "");
    EXPECT_EQ(text(settings.javaExecutable), "java");
    EXPECT_EQ(text(settings.serverTimeout), "1800");
    EXPECT_EQ(text(settings.numberOfThreads), "100");
    EXPECT_EQ(text(settings.minHeap), "32000000");
    EXPECT_EQ(text(settings.maxHeap), "64000000");
    // The port has no default, so it stays null until one is configured.
    EXPECT_EQ(settings.orbPort, nullptr);
    EXPECT_EQ(settings.startupTimeout, 30);
    EXPECT_EQ(log().find("XML config file"), std::string::npos);
}

TEST_F(JavaServerConfig, DefaultClassPathUnderTheSharedJavaFolder) {
    // The value ends in a backslash, and "java\lib\" follows it directly. The test writes no
    // OVConfig.xml there, so the built-in list of jars is used.
    setRegistryString(HKEY_LOCAL_MACHINE, kSharedKey, u"CommonFiles", u"/opt/Common Files\\");
    read();
    const std::string lib = "/opt/Common Files\\java\\lib\\";
    std::string expected;
    for (const char* jar : {"ovlovexternal.jar", "OVDBJavaServerCommon.jar", "OVDBJavaServer.jar",
                            "OVDBJDBCServer.jar", "OVDBXMLServer.jar", "OVDBJavabeansServer.jar",
                            "external\\OVDBXMLExternal.jar"}) {
        if (!expected.empty()) expected += ";";
        // Each entry gets its own quotes, since the blank in "Common Files" is part of every path.
        expected += "\"" + lib + jar + "\"";
    }
    EXPECT_EQ(text(settings.classPath), expected);
}

TEST_F(JavaServerConfig, DefaultsBesideAConfigurationFileThatCannotBeRead) {
    struct Row {
        const char* what;
        std::optional<std::string> content;
    };
    const Row rows[] = {{"missing file", std::nullopt},
                        {"ill-formed file", "<Javaserver-configuration>"}};
    for (const Row& row : rows) {
        // Does nothing for the first row, where no file exists yet; remove() reports a missing
        // file by its return value, not as an error.
        std::filesystem::remove(configFile());
        if (row.content) writeFile(configFile(), *row.content);
        ScopedEnv config("OVConfig11", configFile().string());
        JavaServerSettings fresh;
        fresh.readConfiguration(u"ovlov.dll");
        const std::string lib = configFile().parent_path().string() + "\\lib\\";
        // "ovlovexternal.jar" has 17 characters, so this compares just the first entry. The
        // library folder is taken from the path in OVConfig11, even though the file there is
        // missing or ill-formed.
        EXPECT_EQ(text(fresh.classPath).substr(0, lib.size() + 17), lib + "ovlovexternal.jar")
            << row.what;
        EXPECT_EQ(text(fresh.numberOfThreads), "100") << row.what;
        EXPECT_EQ(fresh.startupTimeout, 30) << row.what;
    }
    EXPECT_EQ(log().find("OVConfig11 is not defined"), std::string::npos);
}

TEST_F(JavaServerConfig, NoSecretReachesTheLog) {
    ScopedEnv secret("SSL_OPTIONS", "-Djavax.net.ssl.trustStorePassword=S3cr3t-7f3a");
    configure({{"Classpath", "a.jar;${SSL_OPTIONS};-Dkey.pass=S3cr3t-7f3a"},
               {"TVXOrbPort", "1;-Dorb.token=S3cr3t-7f3a"},
               {"JavaDir", "-Ddb.password=S3cr3t-7f3a"},
               {"IORFileLocation", "-Dsecret=S3cr3t-7f3a"}});
    read();
    // The setting itself must keep the password, since the server needs the real value; only the
    // trace is masked.
    EXPECT_NE(text(settings.classPath).find("S3cr3t-7f3a"), std::string::npos);
    const std::string trace = log();
    // The text from SSL_OPTIONS is masked too, so the masking has to work on the expanded value
    // and not on the configured one.
    EXPECT_NE(
        trace.find("XML config file - CLASSPATH = a.jar;-Djavax.net.ssl.trustStorePassword=****;"
                   "-Dkey.pass=****"),
        std::string::npos)
        << trace;
    // Searching for the start of the password also catches a value that was cut or only partly
    // masked, from any of the four keys.
    EXPECT_EQ(trace.find("S3cr3t"), std::string::npos) << trace;
}

}  // namespace
