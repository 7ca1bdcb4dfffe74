#include "ior_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "win32/text.h"

namespace javaserver {

namespace {

// Profile and component tags of the IOR grammar.
constexpr std::uint32_t kTagInternetIop = 0;
constexpr std::uint32_t kTagMultipleComponents = 1;
constexpr std::uint32_t kTagOrbType = 0;
constexpr std::uint32_t kTagCodeSets = 1;
constexpr std::uint32_t kTagAlternateIiopAddress = 3;
// Components that the ORB's reader decodes, and loses the reference when they are ill
// formed, but that no server of the launcher can use: the secure-interoperability mechanism
// list (the client ORB has no secure transport and no security service to meet it) and the
// ORB's private local-socket and persistent-id components (the client talks over loopback
// TCP only). A reference that carries them is refused.
constexpr std::uint32_t kTagCsiSecMechList = 33;
constexpr std::uint32_t kTagOrbUnixTransport = 0x41545401;
constexpr std::uint32_t kTagOrbPersistentId = 0x41545402;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads one CDR encapsulation: alignment counts from its first octet, the byte order octet.
class Encapsulation {
public:
    Encapsulation(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool begin() {
        std::uint8_t order = 0;
        if (!octet(order) || order > 1) return false;
        m_little = order == 1;
        return true;
    }
    bool octet(std::uint8_t& value) {
        if (m_position >= m_size) return false;
        value = m_data[m_position++];
        return true;
    }
    bool ushort(std::uint16_t& value) {
        if (!align(2) || m_size - m_position < 2) return false;
        const std::uint8_t* p = m_data + m_position;
        value = static_cast<std::uint16_t>(m_little ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1]);
        m_position += 2;
        return true;
    }
    bool ulong(std::uint32_t& value) {
        if (!align(4) || m_size - m_position < 4) return false;
        const std::uint8_t* p = m_data + m_position;
        value = 0;
        for (int i = 0; i < 4; ++i) value |= std::uint32_t{p[m_little ? i : 3 - i]} << (8 * i);
        m_position += 4;
        return true;
    }
    // A sequence of octets: where its octets are and how many.
    bool octets(const std::uint8_t*& bytes, std::uint32_t& length) {
        if (!ulong(length) || length > m_size - m_position) return false;
        bytes = m_data + m_position;
        m_position += length;
        return true;
    }
    // A string: its length counts the terminating NUL, which must be there, and only there.
    bool string() {
        const std::uint8_t* bytes = nullptr;
        std::uint32_t length = 0;
        if (!octets(bytes, length) || length == 0 || bytes[length - 1] != 0) return false;
        return std::memchr(bytes, 0, length - 1) == nullptr;
    }
    bool atEnd() const { return m_position == m_size; }
    // A count of elements that each take at least size octets of what is left.
    bool count(std::uint32_t& value, std::size_t size) {
        return ulong(value) && value <= (m_size - m_position) / size;
    }

private:
    bool align(std::size_t boundary) {
        const std::size_t aligned = (m_position + boundary - 1) / boundary * boundary;
        if (aligned > m_size) return false;
        m_position = aligned;
        return true;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    bool m_little = false;
};

bool validCodeSets(Encapsulation& in) {
    // The char and the wide-char code sets: a native set and a sequence of conversion sets.
    for (int i = 0; i < 2; ++i) {
        std::uint32_t native = 0, conversions = 0;
        if (!in.ulong(native) || !in.count(conversions, 4)) return false;
        for (std::uint32_t k = 0; k < conversions; ++k) {
            std::uint32_t set = 0;
            if (!in.ulong(set)) return false;
        }
    }
    return true;
}

bool validComponent(std::uint32_t tag, const std::uint8_t* bytes, std::uint32_t length) {
    if (tag == kTagCsiSecMechList || tag == kTagOrbUnixTransport || tag == kTagOrbPersistentId)
        return false;
    if (tag != kTagOrbType && tag != kTagCodeSets && tag != kTagAlternateIiopAddress) return true;
    Encapsulation in(bytes, length);
    if (!in.begin()) return false;
    std::uint32_t value = 0;
    std::uint16_t port = 0;
    switch (tag) {
        case kTagOrbType:
            return in.ulong(value);
        case kTagCodeSets:
            return validCodeSets(in);
        default:
            return in.string() && in.ushort(port);
    }
}

// A sequence of tagged octet sequences (profiles, components), each valid by its tag.
bool validTaggedSequence(Encapsulation& in,
                         bool (*valid)(std::uint32_t, const std::uint8_t*, std::uint32_t)) {
    std::uint32_t count = 0;
    if (!in.count(count, 8)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t tag = 0, length = 0;
        const std::uint8_t* bytes = nullptr;
        if (!in.ulong(tag) || !in.octets(bytes, length) || !valid(tag, bytes, length)) return false;
    }
    return true;
}

bool validComponents(Encapsulation& in) {
    return validTaggedSequence(in, validComponent);
}

bool validIiopProfile(const std::uint8_t* bytes, std::uint32_t length) {
    Encapsulation in(bytes, length);
    std::uint8_t major = 0, minor = 0;
    std::uint16_t port = 0;
    const std::uint8_t* key = nullptr;
    std::uint32_t keyLength = 0;
    if (!in.begin() || !in.octet(major) || !in.octet(minor) || major != 1 || minor > 2 ||
        !in.string() || !in.ushort(port) || !in.octets(key, keyLength))
        return false;
    // The profile ends with its key (version 1.0) or its components, and nothing follows.
    return (minor == 0 || validComponents(in)) && in.atEnd();
}

bool validProfile(std::uint32_t tag, const std::uint8_t* bytes, std::uint32_t length) {
    if (tag == kTagInternetIop) return validIiopProfile(bytes, length);
    if (tag == kTagMultipleComponents) {
        Encapsulation in(bytes, length);
        return in.begin() && validComponents(in) && in.atEnd();
    }
    return true;
}

}  // namespace

bool isIorText(const char* text) {
    if (text == nullptr) return false;
    static constexpr char kPrefix[] = "ior:";
    for (std::size_t i = 0; i < 4; ++i) {
        if (text[i] == '\0' || (text[i] | 0x20) != kPrefix[i]) return false;
    }
    std::vector<std::uint8_t> octets;
    const char* p = text + 4;
    for (; win32::hexDigitValue(p[0]) >= 0; p += 2) {
        if (win32::hexDigitValue(p[1]) < 0) return false;  // an odd number of digits
        octets.push_back(
            static_cast<std::uint8_t>(win32::hexDigitValue(p[0]) * 16 + win32::hexDigitValue(p[1])));
    }
    for (; *p != '\0'; ++p)
        if (!isBlank(*p)) return false;

    Encapsulation in(octets.data(), octets.size());
    return in.begin() && in.string() && validTaggedSequence(in, validProfile);
}

}  // namespace javaserver
