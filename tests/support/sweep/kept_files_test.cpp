// In keep mode (the suite under ctest) a test's folders, temporary files, trace and the
// output of its child programs lie under its own folder of the kept files, and stay.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "helper_process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

bool isUnder(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    // The comparison is on the text of the paths, without touching the disk. Under /k/a, the path
    // /k/a/dir-1 becomes "dir-1" and passes, while /k/b becomes "../b" and fails. An empty result
    // means that no relative path exists.
    return !relative.empty() && *relative.begin() != "..";
}

class KeptFiles : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies can count on a root
        // folder.
        if (testsupport::keptFilesRoot().empty()) GTEST_SKIP() << "not in keep mode";
    }
};

TEST_F(KeptFiles, ATestsFoldersLieUnderItsOwnFolderAndStay) {
    const fs::path folder = testsupport::currentTestFolder();
    EXPECT_EQ(folder, testsupport::keptFilesRoot() / "support_kept_files_test" /
                          "KeptFiles.ATestsFoldersLieUnderItsOwnFolderAndStay");
    fs::path kept;
    {
        // The inner scope runs the destructor of TempDir before the checks, which is what shows
        // that the folder outlives its object.
        testsupport::TempDir dir;
        kept = dir.path();
        std::ofstream(kept / "written.txt") << "kept";
    }
    EXPECT_TRUE(isUnder(kept, folder)) << kept;
    EXPECT_TRUE(fs::exists(kept / "written.txt"));
    EXPECT_TRUE(isUnder(testsupport::currentRegistryDir(), folder));
    EXPECT_EQ(fs::path(getenv("TMPDIR")), folder / "tmp");
    const char* traceAll = getenv("OVLOV_TEST_TRACE");
    if (traceAll && std::string(traceAll) == "1") {
        EXPECT_EQ(fs::path(getenv("OVLOV_VEVID_TRACE")), folder / "vevid-trace.log");
    }
    // The per-test listener does not set HOME, so it is checked against the root and not against
    // this test's folder.
    EXPECT_TRUE(isUnder(getenv("HOME"), testsupport::keptFilesRoot()));
}

TEST_F(KeptFiles, WhatAChildProgramPrintsIsKept) {
    std::string output;
    // With a single argument the tool takes "--no-such-option" as a path; no such file exists, so
    // it reports it as unreadable and exits with 2.
    ASSERT_EQ(testsupport::runHelper({SENTINEL_SWEEP_TOOL, "--no-such-option"}, output), 2);
    std::ostringstream kept;
    for (const auto& entry : fs::directory_iterator(testsupport::currentTestFolder())) {
        // keepOutput names its file after the program, then a dash and a unique part.
        if (entry.path().filename().string().rfind("sentinel_sweep-", 0) == 0)
            kept << std::ifstream(entry.path()).rdbuf();
    }
    EXPECT_EQ(kept.str(), output);
    EXPECT_NE(output.find("cannot be read"), std::string::npos) << output;
}

}  // namespace
