// The test script of the stand-in Java server: what each remote operation answers.
//
// One directive or rule a line; blank lines and lines starting with '#' are skipped.
//   ior normal|empty|none|dead   how the IOR file is published (default normal): empty writes a
//                                file of length 0, none writes nothing, dead writes the
//                                reference of an ORB that is already gone; the last three end
//                                the process at once.
//   exit-at <N>                  the N-th servant call (ovlov or DbDLL, counting from 1) ends
//                                the process without a reply.
//   hang-at <N>                  the N-th servant call does its work, then gives no reply until
//                                the server is told to shut down (at most a minute), as a
//                                server that hangs.
//   once <path>                  exit-at, hang-at, crash, hang and delay act only while no file
//                                is at path;
//                                the stand-in makes it as it acts on them, so that the server
//                                that replaces an ended one serves every call.
//   <operation> [key=value ...]  one answer of that operation:
//     session=<n>   serves only calls whose session handle is n
//     result=<n>    the long result (default 0)
//     handle=<n>    the out session handle of initialization and initializationEx
//     batch=<n>     the out batch size of getBatchSize
//     more=<0|1>    the out moreRowsets or moreRecordBatches flag
//     out="text"    out octets: the UTF-8 bytes of the text
//     outhex=<hex>  out octets written in hexadecimal
//     outsize=<n>   out octets: n bytes of a fixed pattern (the octets of all rules
//                   together at most 64 MB)
//     err=<tree>    the error report: code, optionally :"message", optionally {child,...},
//                   for example 4097:"Anmeldung fehlt"{-1:"inner"{7:"deep"},3}
//     delay=<ms>    wait before answering
//     raise=<name>  answer with that system exception of the ORB instead: NO_PERMISSION,
//                   BAD_OPERATION, OBJECT_NOT_EXIST or NO_MEMORY (failures that are not
//                   communication failures)
//     crash         end the process at this call, without a reply
//     hang          the work done, no reply until the server is told to shut down (at most
//                   a minute)
// The rules of one operation are used in their order, one per call; the last one that fits
// stays in force. Quoted texts know the escapes \" \\ \n and \t.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct ErrorNode {
    std::int32_t code = 0;
    std::string message;  // UTF-8
    std::vector<ErrorNode> children;
};

struct Rule {
    std::string operation;
    std::optional<std::int32_t> session;
    std::int32_t result = 0;
    std::optional<std::int32_t> handle;
    std::int32_t batch = 0;
    bool more = false;
    std::shared_ptr<const std::vector<std::uint8_t>> out;  // null: no octets
    ErrorNode err;
    unsigned delayMs = 0;
    std::string raise;  // empty: answer normally
    bool crash = false;
    bool hang = false;
};

// The system exceptions that raise= can name.
inline constexpr const char* kRaisableExceptions[] = {"NO_PERMISSION", "BAD_OPERATION",
                                                      "OBJECT_NOT_EXIST", "NO_MEMORY"};

enum class IorMode { Normal, Empty, None, Dead };

class Script {
public:
    // False with a message naming the line for text that is not a script.
    static bool parse(std::string_view text, Script& script, std::string& error);
    static bool load(const std::string& path, Script& script, std::string& error);

    IorMode iorMode() const { return m_iorMode; }
    std::uint64_t exitAt() const { return m_exitAt; }
    std::uint64_t hangAt() const { return m_hangAt; }
    // Whether exit-at, hang-at, crash, hang and delay may act now; true without a once path. When
    // they may, the once file is made, so that they act in this one process only.
    bool claimFailure();

    // The answer for one call; calls that carry no session handle pass none. Without a
    // fitting rule the default answer (all zero, no octets) is given.
    Rule next(std::string_view operation, std::optional<std::int32_t> session);

private:
    IorMode m_iorMode = IorMode::Normal;
    std::uint64_t m_exitAt = 0;
    std::uint64_t m_hangAt = 0;
    std::string m_oncePath;
    std::vector<Rule> m_rules;
    std::vector<bool> m_used;
    std::mutex m_mutex;
};

// Parses an error tree as in err=...; false when the text is not one.
bool parseErrorTree(std::string_view text, ErrorNode& node);

}  // namespace standin
