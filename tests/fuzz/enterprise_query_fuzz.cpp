// The repository's query parser over any text: a query is parsed or refused with
// QueryRefused at an offset inside the text; nothing else is thrown.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "query_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = fuzzsupport::utf16Input(data, size);
    try {
        const enterprise::detail::Query query = enterprise::detail::parseQuery(text);
        if (query.cuids.empty()) std::abort();
        if (query.top && *query.top < 0) std::abort();
    } catch (const enterprise::detail::QueryRefused& refused) {
        if (refused.offset() > text.size()) std::abort();
    }
    return 0;
}
