// The secret sweep of the test suite: looks for the sentinel token and password
// (tests/support/sentinel.h) in every file under the folders and in the files it is given,
// passing over only the secret inputs (names ending in ".secret"). It prints the file and
// offset of each hit, never the secret, and fails when there is one.
//
//   sentinel_sweep PATH...        sweep; status 0 when clean, 1 with hits, 2 when a path
//                                 cannot be read
//   sentinel_sweep --reset ROOT   empty ROOT for a new run of the suite, with the home,
//                                 state and temporary folders that the tests are given
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sweep.h"
#include "test_support.h"

namespace {

int reset(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    for (const char* sub : {"home", "state", "tmp"}) {
        std::filesystem::create_directories(root / sub, ec);
        if (ec) {
            std::fprintf(stderr, "secret sweep: cannot make %s: %s\n", (root / sub).c_str(),
                         ec.message().c_str());
            return 2;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--reset") return reset(argv[2]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: sentinel_sweep PATH... | sentinel_sweep --reset ROOT\n");
        return 2;
    }
    std::vector<std::filesystem::path> paths(argv + 1, argv + argc);
    const sweep::Result result =
        sweep::sweepPaths(paths, sweep::sentinelPatterns(), testsupport::kSecretInputSuffix);
    for (const sweep::Hit& hit : result.hits)
        std::printf("secret sweep: %s: offset %llu: %s (%s)\n", hit.file.c_str(),
                    static_cast<unsigned long long>(hit.offset), hit.secret.c_str(),
                    hit.form.c_str());
    for (const auto& path : result.unreadable)
        std::printf("secret sweep: %s: cannot be read\n", path.c_str());
    std::printf(
        "secret sweep: %llu files, %llu bytes swept; %zu secret inputs passed over; "
        "%zu hits\n",
        static_cast<unsigned long long>(result.files),
        static_cast<unsigned long long>(result.bytes), result.exempt.size(), result.hits.size());
    if (!result.hits.empty()) return 1;
    return result.unreadable.empty() ? 0 : 2;
}
