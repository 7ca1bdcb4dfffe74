// Starting a helper program of tests/helpers as a child process.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Runs a helper program (args[0] its name, then its arguments); its exit status (-1 when it
// could not be run or did not exit), with what it wrote to its standard output appended to
// output (and, in keep mode, to a file of the running test's folder).
int runHelper(const std::vector<std::string>& args, std::string& output);

}  // namespace testsupport
