// An ordered list of command-line arguments, handed to libraries that take their settings from
// a command line; it may be empty.
#pragma once

#include <cstddef>
#include <vector>

#include "vevid/swcharstring.h"

namespace vevid {

class CParamLineArgs {
public:
    CParamLineArgs() = default;
    // The arguments of a C main, program name included; narrow texts are UTF-8.
    CParamLineArgs(int argc, const char* const* argv);

    void add(const SWCharString& argument) { m_args.push_back(argument); }
    int count() const { return static_cast<int>(m_args.size()); }
    bool isEmpty() const { return m_args.empty(); }
    // The argument at an index; the empty text for an index out of range.
    SWCharString at(int index) const;
    const std::vector<SWCharString>& arguments() const { return m_args; }

private:
    std::vector<SWCharString> m_args;
};

}  // namespace vevid

using vevid::CParamLineArgs;
