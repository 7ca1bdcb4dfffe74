#include "vevid/param_line_args.h"

namespace vevid {

CParamLineArgs::CParamLineArgs(int argc, const char* const* argv) {
    if (!argv) return;
    for (int i = 0; i < argc; ++i)
        if (argv[i]) m_args.push_back(SWCharString::fromUtf8(argv[i]));
}

SWCharString CParamLineArgs::at(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_args.size()) return {};
    return m_args[static_cast<std::size_t>(index)];
}

}  // namespace vevid
