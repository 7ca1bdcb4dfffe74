#include "page_fault.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "com_support.h"

namespace enterprise::server {

HRESULT pageServerFault(std::string_view step, REFIID iid, bool& null) {
    null = false;
    const char* setting = std::getenv("OVPAGESERVER_FAULT");
    if (setting == nullptr) return S_OK;
    const std::string_view text(setting);
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos || text.substr(0, blank) != step) return S_OK;
    const std::string fault(text.substr(blank + 1));
    if (fault == "null") {
        null = true;
        return S_OK;
    }
    if (fault == "throw") throw std::runtime_error("page server fault at " + std::string(step));
    char* end = nullptr;
    const unsigned long code = std::strtoul(fault.c_str(), &end, 16);
    const auto hr = static_cast<HRESULT>(static_cast<std::uint32_t>(code));
    if (end == fault.c_str() || *end != '\0' || !FAILED(hr)) return S_OK;
    return setError(hr, iid, u"Page server: " + win32::fromUtf8(std::string(step)) + u" failed.");
}

}  // namespace enterprise::server
