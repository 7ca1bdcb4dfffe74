#include "servant.h"

#include <unistd.h>

#include <cstring>
#include <thread>

#include "orb/wide_text.h"
#include "vevid/swcharstring.h"

namespace standin {

namespace {

using KTI::KTIovlov::ErrorInfo;
using KTI::KTIovlov::SeqOctet;
using KTI::KTIovlov::SeqXMLGroupPaths;

// The process ends without a reply, as a server that crashed.
constexpr int kCrashExitCode = 70;
// A hung call ends at the latest after this, so that a server left behind still ends.
constexpr auto kLongestHang = std::chrono::minutes(1);

std::string text(const CORBA::WChar* value) {
    return quoteText(orb::toSWCharString(value).toUtf8());
}

std::string octets(const SeqOctet& value) {
    return octetsText(value.get_buffer(), value.length());
}

// Gives the paths in their order, in brackets with commas between them; a call without paths is
// logged as [].
std::string groupPathsText(const SeqXMLGroupPaths& paths) {
    std::string out = "[";
    for (CORBA::ULong i = 0; i < paths.length(); ++i) {
        if (i) out += ',';
        out += octets(paths[i]);
    }
    return out + "]";
}

// The exception that a raise= rule names (the script admits only these).
[[noreturn]] void raise(const std::string& name) {
    // The names must match kRaisableExceptions, which the script parser checks. The last throw
    // serves NO_MEMORY and would also serve a name added to that list without a branch here.
    // COMPLETED_NO tells the client that the operation was not carried out, which holds because
    // enter() raises before the operation does its work.
    if (name == "NO_PERMISSION") throw CORBA::NO_PERMISSION(0, CORBA::COMPLETED_NO);
    if (name == "BAD_OPERATION") throw CORBA::BAD_OPERATION(0, CORBA::COMPLETED_NO);
    if (name == "OBJECT_NOT_EXIST") throw CORBA::OBJECT_NOT_EXIST(0, CORBA::COMPLETED_NO);
    throw CORBA::NO_MEMORY(0, CORBA::COMPLETED_NO);
}

std::string number(long long value) {
    return std::to_string(value);
}

// Builds the octets of an out parameter from a rule. The C++ mapping of CORBA wants a heap object
// there, which passes to the receiver of the out value, and it allows no null pointer, so a rule
// without octets gives an empty sequence.
SeqOctet* makeOctets(const Rule& rule) {
    auto* seq = new SeqOctet;
    if (rule.out && !rule.out->empty()) {
        // The length comes first, since setting it provides the buffer that memcpy fills.
        seq->length(static_cast<CORBA::ULong>(rule.out->size()));
        std::memcpy(seq->get_buffer(), rule.out->data(), rule.out->size());
    }
    return seq;
}

// This overload and the next one hide that errCode is a plain number in one error type and an
// enumeration in the other, so that fillError() can serve both.
void setCode(ErrorInfo& info, std::int32_t code) {
    info.errCode = code;
}

void setCode(KTI::KTIjavaserver::JavaServerErrorInfo& info, std::int32_t code) {
    // Sent as it comes: a value outside the enumeration is the script's to choose.
    info.errCode = static_cast<KTI::KTIjavaserver::JavaServerError>(code);
}

template <class Info>
void fillError(Info& info, const ErrorNode& node) {
    // Resolved by the type of info, as are the children below, which have the same type as their
    // parent. The function calls itself once per child; for scripted errors the depth is bounded
    // by the parser, which refuses deeper trees.
    setCode(info, node.code);
    info.errmsg = orb::wstringDup(SWCharString::fromUtf8(node.message).view());
    // The sequence gets its full length before the loop, because an element may be addressed only
    // below the current length. A node without children gets length 0 and ends the recursion.
    info.childError.length(static_cast<CORBA::ULong>(node.children.size()));
    for (std::size_t i = 0; i < node.children.size(); ++i)
        fillError(info.childError[static_cast<CORBA::ULong>(i)], node.children[i]);
}

ErrorInfo* makeError(const Rule& rule) {
    auto* info = new ErrorInfo;
    fillError(*info, rule.err);
    return info;
}

// A real-list answer: its octets (when out is given), its error report, its result.
CORBA::Long send(const Answer& answer, KTI::KTIovlov::ErrorInfo_out err,
                 KTI::KTIovlov::SeqOctet_out* out = nullptr) {
    // An operation with an out sequence gets one even when the answer has no octets, as after an
    // error. The more flag and the handle of an Answer are not passed on here: getNextRowset() and
    // initializationEx() set them on their own.
    if (out) {
        auto* seq = new SeqOctet;
        seq->length(static_cast<CORBA::ULong>(answer.out.size()));
        if (!answer.out.empty())
            std::memcpy(seq->get_buffer(), answer.out.data(), answer.out.size());
        *out = seq;
    }
    // The single code and message become a node without children, so that real and scripted
    // reports take the same way through fillError().
    ErrorNode node;
    node.code = answer.errCode;
    node.message = answer.message;
    auto* info = new ErrorInfo;
    fillError(*info, node);
    // Hands the report over to the out parameter; from here on it is not this function's to free.
    err = info;
    return answer.result;
}

// Makes a copy that does not depend on the request's sequence; an empty sequence gives empty
// octets.
Octets bytes(const SeqOctet& value) {
    return Octets(value.get_buffer(), value.get_buffer() + value.length());
}

// The octets of a secret are wiped once they are read.
struct WipedOctets {
    Octets data;
    ~WipedOctets() {
        // The compiler may drop plain writes to memory that is freed right afterwards; writes
        // through a volatile pointer have to be made. The destructor's body runs before data is
        // destroyed, so the memory still belongs to it here.
        volatile std::uint8_t* p = data.data();
        for (std::size_t i = 0; i < data.size(); ++i) p[i] = 0;
    }
};

// An out string must be allocated text too, since null is not a valid CORBA string. Each call
// needs a new one, because the receiver frees it.
CORBA::WChar* emptyText() {
    return orb::wstringDup(u"");
}

}  // namespace

// A hang of the call that runs on this thread: what the call log names it, empty for none.
thread_local std::string t_hang;

// Counts a call as running for the idle time-out. A hung call hangs when its work is done,
// before its reply: the server has done what was asked, and the caller is not told.
class StandInServant::CallScope {
public:
    // Counted before anything else happens, so that idleTime() is zero from here until the
    // destructor is through.
    explicit CallScope(StandInServant& servant) : m_servant(servant) {
        std::lock_guard lock(m_servant.m_mutex);
        ++m_servant.m_activeCalls;
    }
    ~CallScope() {
        // Also runs when a scripted exception leaves the operation, so a hang holds back the
        // exception as it does a normal reply. It must come before the lock below, because hang()
        // takes the same mutex itself. The call is still counted meanwhile, so a hanging server
        // does not look idle.
        if (!t_hang.empty()) {
            std::string what;
            // The swap empties t_hang; otherwise the next call on this thread would hang as well.
            what.swap(t_hang);
            m_servant.hang(what);
        }
        std::lock_guard lock(m_servant.m_mutex);
        --m_servant.m_activeCalls;
        // Idle time starts at the end of a call, not at its beginning, so the length of a slow
        // call is not taken for idleness.
        m_servant.m_lastCall = std::chrono::steady_clock::now();
    }
    // A copy would lower the count a second time for the same call.
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    StandInServant& m_servant;
};

// lists may be null; the Ex operations then answer from the script. m_lastCall starts with the
// time of construction, so that a server that never gets a call grows idle too.
StandInServant::StandInServant(Script& script, CallLog& log, RealLists* lists)
    : m_script(script), m_log(log), m_lists(lists), m_lastCall(std::chrono::steady_clock::now()) {}

// True once shutdownServer() has set the flag, also when that happened before this wait began;
// false when the time runs out first. The flag is tested under the mutex, so a signal cannot slip
// in between the test and the wait.
bool StandInServant::waitForShutdown(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_shutdownSignal.wait_for(lock, timeout, [this] { return m_shutdown; });
}

std::chrono::steady_clock::duration StandInServant::idleTime() const {
    std::lock_guard lock(m_mutex);
    // A running or hanging call keeps the result at zero however long it takes. m_lastCall is
    // meaningful only when no call runs.
    if (m_activeCalls > 0) return std::chrono::steady_clock::duration::zero();
    return std::chrono::steady_clock::now() - m_lastCall;
}

void StandInServant::hang(const std::string& what) {
    m_log.line("HANG " + what);
    // The wait gives m_mutex free, so other calls go on while this one hangs, among them the
    // shutdownServer() that ends it. Once m_shutdown is set, a later hang returns at once.
    std::unique_lock lock(m_mutex);
    m_shutdownSignal.wait_for(lock, kLongestHang, [this] { return m_shutdown; });
}

// The common start of the operations. Failures act in a fixed order: exit-at, hang-at, crash,
// hang, delay, raise. A rule is used up even when RealLists gives the answer, so scripted crashes,
// hangs, delays and exceptions work there too, while the rule's result, octets and error go
// unused. servantCall is false for the JavaServer operations, which exit-at and hang-at do not
// count.
Rule StandInServant::enter(const char* operation, std::optional<std::int32_t> session,
                           const std::string& arguments, bool servantCall) {
    std::uint64_t n = ++m_calls;
    m_log.line("CALL " + std::to_string(n) + " " + operation +
               (arguments.empty() ? "" : " " + arguments));
    Rule rule = m_script.next(operation, session);
    if (servantCall) {
        // A count of its own beside m_calls: after one ping, the first initializationEx is logged
        // as CALL 2 but is servant call 1, so exit-at 1 ends the process there.
        std::uint64_t s = ++m_servantCalls;
        // claimFailure() must stand last, because it has an effect: it makes the once file. Asked
        // on an earlier call, it would use up the permission, and nothing would happen when the
        // number is reached.
        if (m_script.exitAt() != 0 && s == m_script.exitAt() && m_script.claimFailure()) {
            // Logged first, because _exit() ends the process at once, without destructors or exit
            // handlers.
            m_log.line("EXIT exit-at " + std::to_string(s));
            ::_exit(kCrashExitCode);
        }
        // Only noted here: the call goes on with its work, and ~CallScope() does the waiting. That
        // works because both run on the same thread and t_hang is thread_local.
        if (m_script.hangAt() != 0 && s == m_script.hangAt() && m_script.claimFailure())
            t_hang = "hang-at " + std::to_string(s);
    }
    // Asked once for all three effects of the rule. When the once file already exists, the call is
    // answered as if the rule did not name them, while its result, octets, error and raise stay in
    // force. The change touches the copy that next() returned, not the script.
    if ((rule.crash || rule.hang || rule.delayMs) && !m_script.claimFailure()) {
        rule.crash = false;
        rule.hang = false;
        rule.delayMs = 0;
    }
    if (rule.crash) {
        m_log.line(std::string("EXIT crash ") + operation);
        ::_exit(kCrashExitCode);
    }
    // Replaces a hang-at noted above, so a call that both apply to hangs once, under the rule's
    // name.
    if (rule.hang) t_hang = std::string("hang ") + operation;
    // Sleeps without holding m_mutex, so other calls go on. Unlike a hang, the delay passes before
    // the operation's work is done.
    if (rule.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
    // Thrown before the operation sets its out values or asks RealLists. Together with a delay,
    // the caller gets the exception after the wait.
    if (!rule.raise.empty()) raise(rule.raise);
    return rule;
}

// JavaServer

void StandInServant::ping() {
    CallScope scope(*this);
    enter("ping", std::nullopt, "", false);
}

CORBA::ULong StandInServant::initSession(const CORBA::WChar* implementationClass,
                                         const CORBA::WChar* servantName,
                                         KTI::KTIjavaserver::JavaServerErrorInfo_out err) {
    CallScope scope(*this);
    Rule rule = enter(
        "initSession", std::nullopt,
        "implementationClass=" + text(implementationClass) + " servantName=" + text(servantName),
        false);
    auto* info = new KTI::KTIjavaserver::JavaServerErrorInfo;
    fillError(*info, rule.err);
    err = info;
    // The script's result is signed and this one is not: result=-1 reaches the client as
    // 4294967295.
    return static_cast<CORBA::ULong>(rule.result);
}

void StandInServant::shutdownServer() {
    CallScope scope(*this);
    // Comes before the lock, so that a scripted delay does not hold the mutex. A scripted crash or
    // exception ends the operation here, and m_shutdown stays unset.
    enter("shutdownServer", std::nullopt, "", false);
    // Declared after scope and therefore released first; ~CallScope() needs the same mutex. A
    // scripted hang of this operation ends at once, because m_shutdown is already set when the
    // destructor waits on it.
    std::lock_guard lock(m_mutex);
    m_shutdown = true;
    m_shutdownSignal.notify_all();
}

// ovlov, first generation

CORBA::Long StandInServant::initialization(const CORBA::WChar* /*enterpriseToken*/,
                                           const CORBA::WChar* reportInstanceCuid,
                                           const CORBA::WChar* servantName,
                                           CORBA::Long& sessionHandle) {
    CallScope scope(*this);
    // The token is logged as stars. No handle exists yet, so nullopt is passed and rules with
    // session= do not fit.
    Rule rule = enter("initialization", std::nullopt,
                      "enterpriseToken=\"****\" reportInstanceCuid=" + text(reportInstanceCuid) +
                          " servantName=" + text(servantName),
                      true);
    // A scripted handle is given as it stands and uses up no number of the counter, so a script
    // can give several sessions the same handle.
    sessionHandle = rule.handle ? *rule.handle : m_nextHandle++;
    return rule.result;
}

// Like the other operations of the first generation, this one answers from the script even when
// real lists are set. There is no error parameter, so a rule's err is not sent and the result
// alone tells of a failure.
CORBA::Long StandInServant::putGroupPaths(CORBA::Long sessionHandle,
                                          const SeqXMLGroupPaths& groupPaths) {
    CallScope scope(*this);
    return enter("putGroupPaths", sessionHandle,
                 "sessionHandle=" + number(sessionHandle) +
                     " groupPaths=" + groupPathsText(groupPaths),
                 true)
        .result;
}

CORBA::Long StandInServant::getSchema(CORBA::Long sessionHandle,
                                      KTI::KTIovlov::SeqOctet_out schema) {
    CallScope scope(*this);
    Rule rule = enter("getSchema", sessionHandle, "sessionHandle=" + number(sessionHandle), true);
    schema = makeOctets(rule);
    return rule.result;
}

CORBA::Long StandInServant::putRowsetMetaData(CORBA::Long sessionHandle,
                                              const SeqOctet& rowsetMeta) {
    CallScope scope(*this);
    return enter("putRowsetMetaData", sessionHandle,
                 "sessionHandle=" + number(sessionHandle) + " rowsetMeta=" + octets(rowsetMeta),
                 true)
        .result;
}

CORBA::Long StandInServant::putBatchSize(CORBA::Long sessionHandle, CORBA::Long batchSize) {
    CallScope scope(*this);
    return enter("putBatchSize", sessionHandle,
                 "sessionHandle=" + number(sessionHandle) + " batchSize=" + number(batchSize), true)
        .result;
}

CORBA::Long StandInServant::getBatchSize(CORBA::Long sessionHandle, CORBA::Long& batchSize) {
    CallScope scope(*this);
    Rule rule =
        enter("getBatchSize", sessionHandle, "sessionHandle=" + number(sessionHandle), true);
    // Without batch= in the rule, or without a fitting rule, the size is 0.
    batchSize = rule.batch;
    return rule.result;
}

CORBA::Long StandInServant::getFirstRecordBatch(CORBA::Long sessionHandle,
                                                KTI::KTIovlov::SeqOctet_out recordBatch) {
    CallScope scope(*this);
    Rule rule =
        enter("getFirstRecordBatch", sessionHandle, "sessionHandle=" + number(sessionHandle), true);
    recordBatch = makeOctets(rule);
    return rule.result;
}

CORBA::Long StandInServant::getNextRecordBatch(CORBA::Long sessionHandle,
                                               KTI::KTIovlov::SeqOctet_out recordBatch,
                                               CORBA::Boolean& moreRecordBatches) {
    CallScope scope(*this);
    Rule rule =
        enter("getNextRecordBatch", sessionHandle, "sessionHandle=" + number(sessionHandle), true);
    recordBatch = makeOctets(rule);
    // False unless the rule says more=1. To serve three further batches a script gives this
    // operation three rules, the first two with more=1; the third then stays in force for later
    // calls.
    moreRecordBatches = rule.more;
    return rule.result;
}

CORBA::Long StandInServant::getConnInfosForMissingInfo(
    CORBA::Long sessionHandle, KTI::KTIovlov::SeqOctet_out connectionInfos) {
    CallScope scope(*this);
    Rule rule = enter("getConnInfosForMissingInfo", sessionHandle,
                      "sessionHandle=" + number(sessionHandle), true);
    connectionInfos = makeOctets(rule);
    return rule.result;
}

CORBA::Long StandInServant::putConnInfosForMissingInfo(CORBA::Long sessionHandle,
                                                       const SeqOctet& connectionInfos) {
    CallScope scope(*this);
    return enter("putConnInfosForMissingInfo", sessionHandle,
                 "sessionHandle=" + number(sessionHandle) +
                     " connectionInfos=" + octets(connectionInfos),
                 true)
        .result;
}

CORBA::Long StandInServant::getParametersForMissingInfo(CORBA::Long sessionHandle,
                                                        KTI::KTIovlov::SeqOctet_out params) {
    CallScope scope(*this);
    Rule rule = enter("getParametersForMissingInfo", sessionHandle,
                      "sessionHandle=" + number(sessionHandle), true);
    params = makeOctets(rule);
    return rule.result;
}

CORBA::Long StandInServant::putParameterValuesForMissingInfo(CORBA::Long sessionHandle,
                                                             const SeqOctet& paramValues) {
    CallScope scope(*this);
    return enter("putParameterValuesForMissingInfo", sessionHandle,
                 "sessionHandle=" + number(sessionHandle) + " paramValues=" + octets(paramValues),
                 true)
        .result;
}

// First-generation sessions have no state in this class, so nothing is released. A handle serves
// the log and the choice of rules, and calls with it are still answered afterwards.
CORBA::Long StandInServant::termination(CORBA::Long sessionHandle) {
    CallScope scope(*this);
    return enter("termination", sessionHandle, "sessionHandle=" + number(sessionHandle), true)
        .result;
}

// ovlov, Ex generation

CORBA::Long StandInServant::initializationEx(const CORBA::WChar* enterpriseToken,
                                             const CORBA::WChar* reportInstanceCuid,
                                             const CORBA::WChar* servantName,
                                             CORBA::Long& sessionHandle,
                                             KTI::KTIovlov::ErrorInfo_out err) {
    CallScope scope(*this);
    Rule rule = enter("initializationEx", std::nullopt,
                      "enterpriseToken=\"****\" reportInstanceCuid=" + text(reportInstanceCuid) +
                          " servantName=" + text(servantName),
                      true);
    // With real lists the handle comes from RealLists and m_nextHandle is not touched. This is the
    // one operation that uses the text of the token.
    if (m_lists) {
        Answer a = m_lists->initialization(orb::toSWCharString(enterpriseToken).str(),
                                           orb::toSWCharString(reportInstanceCuid).str());
        // Set before send(), which knows nothing of handles, and also after a failed logon, so
        // that the parameter has a value in either case.
        sessionHandle = a.handle;
        return send(a, err);
    }
    sessionHandle = rule.handle ? *rule.handle : m_nextHandle++;
    err = makeError(rule);
    return rule.result;
}

CORBA::Long StandInServant::getDbSchema(CORBA::Long sessionHandle,
                                        KTI::KTIovlov::SeqOctet_out schema,
                                        KTI::KTIovlov::ErrorInfo_out err) {
    CallScope scope(*this);
    Rule rule = enter("getDbSchema", sessionHandle, "sessionHandle=" + number(sessionHandle), true);
    // schema goes by address because send() takes null there for operations without octets. The
    // script's rule has had its effects in enter() by now; its answer is dropped.
    if (m_lists) return send(m_lists->getDbSchema(sessionHandle), err, &schema);
    schema = makeOctets(rule);
    err = makeError(rule);
    return rule.result;
}

CORBA::Long StandInServant::createRowsets(CORBA::Long sessionHandle,
                                          const SeqXMLGroupPaths& groupPaths,
                                          const SeqOctet& rowsetMeta,
                                          KTI::KTIovlov::ErrorInfo_out err) {
    CallScope scope(*this);
    Rule rule = enter("createRowsets", sessionHandle,
                      "sessionHandle=" + number(sessionHandle) + " groupPaths=" +
                          groupPathsText(groupPaths) + " rowsetMeta=" + octets(rowsetMeta),
                      true);
    if (m_lists) {
        // RealLists takes plain octets, so the paths are copied out of the request in their order;
        // a call without paths passes an empty vector.
        std::vector<Octets> paths;
        for (CORBA::ULong i = 0; i < groupPaths.length(); ++i)
            paths.push_back(bytes(groupPaths[i]));
        return send(m_lists->createRowsets(sessionHandle, paths, bytes(rowsetMeta)), err);
    }
    err = makeError(rule);
    return rule.result;
}

CORBA::Long StandInServant::setMaximumRecords(CORBA::Long sessionHandle, CORBA::Long maxRecords,
                                              KTI::KTIovlov::ErrorInfo_out err) {
    CallScope scope(*this);
    Rule rule =
        enter("setMaximumRecords", sessionHandle,
              "sessionHandle=" + number(sessionHandle) + " maxRecords=" + number(maxRecords), true);
    if (m_lists) return send(m_lists->setMaximumRecords(sessionHandle, maxRecords), err);
    err = makeError(rule);
    return rule.result;
}

CORBA::Long StandInServant::getNextRowset(CORBA::Long sessionHandle,
                                          KTI::KTIovlov::SeqOctet_out rowset,
                                          CORBA::Boolean& moreRowsets,
                                          KTI::KTIovlov::ErrorInfo_out err) {
    CallScope scope(*this);
    Rule rule =
        enter("getNextRowset", sessionHandle, "sessionHandle=" + number(sessionHandle), true);
    if (m_lists) {
        // Kept in a variable, because the more flag is read from it besides what send() passes on.
        Answer a = m_lists->getNextRowset(sessionHandle);
        moreRowsets = a.more;
        return send(a, err, &rowset);
    }
    rowset = makeOctets(rule);
    moreRowsets = rule.more;
    err = makeError(rule);
    return rule.result;
}

CORBA::Long StandInServant::getConnectionInfosForMissingInfo(
    CORBA::Long sessionHandle, KTI::KTIovlov::SeqOctet_out connectionInfos,
    KTI::KTIovlov::ErrorInfo_out err) {
    CallScope scope(*this);
    Rule rule = enter("getConnectionInfosForMissingInfo", sessionHandle,
                      "sessionHandle=" + number(sessionHandle), true);
    if (m_lists) return send(m_lists->getConnectionInfos(sessionHandle), err, &connectionInfos);
    connectionInfos = makeOctets(rule);
    err = makeError(rule);
    return rule.result;
}

CORBA::Long StandInServant::putConnectionInfosForMissingInfo(CORBA::Long sessionHandle,
                                                             const SeqOctet& connectionInfos,
                                                             KTI::KTIovlov::ErrorInfo_out err) {
    CallScope scope(*this);
    Rule rule = enter(
        "putConnectionInfosForMissingInfo", sessionHandle,
        "sessionHandle=" + number(sessionHandle) + " connectionInfos=" + octets(connectionInfos),
        true);
    if (m_lists) {
        // A named variable, so that the copy lives through the call and is wiped at the end of the
        // block, also when an exception leaves it. RealLists gets a reference to it and must not
        // keep that reference beyond the call.
        WipedOctets secret{bytes(connectionInfos)};
        return send(m_lists->putConnectionInfos(sessionHandle, secret.data), err);
    }
    err = makeError(rule);
    return rule.result;
}

CORBA::Long StandInServant::getParamsForMissingInfo(CORBA::Long sessionHandle,
                                                    KTI::KTIovlov::SeqOctet_out params,
                                                    KTI::KTIovlov::ErrorInfo_out err) {
    CallScope scope(*this);
    Rule rule = enter("getParamsForMissingInfo", sessionHandle,
                      "sessionHandle=" + number(sessionHandle), true);
    if (m_lists) return send(m_lists->getParams(sessionHandle), err, &params);
    params = makeOctets(rule);
    err = makeError(rule);
    return rule.result;
}

CORBA::Long StandInServant::putParamValuesForMissingInfo(CORBA::Long sessionHandle,
                                                         const SeqOctet& paramValues,
                                                         KTI::KTIovlov::ErrorInfo_out err) {
    CallScope scope(*this);
    Rule rule = enter(
        "putParamValuesForMissingInfo", sessionHandle,
        "sessionHandle=" + number(sessionHandle) + " paramValues=" + octets(paramValues), true);
    if (m_lists) return send(m_lists->putParamValues(sessionHandle, bytes(paramValues)), err);
    err = makeError(rule);
    return rule.result;
}

CORBA::Long StandInServant::terminationEx(CORBA::Long sessionHandle,
                                          KTI::KTIovlov::ErrorInfo_out err) {
    CallScope scope(*this);
    Rule rule =
        enter("terminationEx", sessionHandle, "sessionHandle=" + number(sessionHandle), true);
    if (m_lists) return send(m_lists->termination(sessionHandle), err);
    err = makeError(rule);
    return rule.result;
}

// DbDLL: the driver interface is not used through the Java server; each operation is
// recorded and answered with DbErr_NotImplemented, its out values empty.

CORBA::ULong StandInServant::notImplemented(const char* operation,
                                            KTI::KTIdbdll::DbErrorInfo_TYPE_out* err) {
    CallScope scope(*this);
    // Goes through enter() as a servant call, so the DbDLL operations count for exit-at and
    // hang-at, and a rule can make them crash, hang, wait or raise. The rule's result and error
    // are ignored, and no arguments are logged.
    enter(operation, std::nullopt, "", true);
    // Null for DbMatchLogonInfo and DbFreeTableInfo, whose signatures have no error report; there
    // the return value alone carries the refusal.
    if (err) {
        auto* info = new KTI::KTIdbdll::DbErrorInfo_TYPE();
        info->errCode = KTI::KTIdbdll::DbErr_NotImplemented;
        info->errmsg = orb::wstringDup(u"not implemented");
        info->nativeCode = 0;
        *err = info;
    }
    return KTI::KTIdbdll::DbErr_NotImplemented;
}

CORBA::ULong StandInServant::DbInitialize(const KTI::KTIdbdll::DbInitializationInfo_TYPE&,
                                          const CORBA::WChar*,
                                          KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    // Passes the address of the out wrapper itself, so that notImplemented() can put the report
    // into it.
    return notImplemented("DbInitialize", &err);
}

CORBA::ULong StandInServant::DbTerminate(const CORBA::WChar*,
                                         KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    return notImplemented("DbTerminate", &err);
}

CORBA::ULong StandInServant::DbGetInfo(CORBA::ULong, KTI::KTIdbdll::DbInfoType_TYPE,
                                       CORBA::ULong& infoValue,
                                       KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    infoValue = 0;
    return notImplemented("DbGetInfo", &err);
}

CORBA::ULong StandInServant::DbFetchDatabaseType(const CORBA::WChar*,
                                                 CORBA::WString_out databaseType,
                                                 KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    // The out values are set although the call is refused, because the reply carries them all the
    // same and a null string or pointer cannot be sent. The operations below keep to this too.
    databaseType = emptyText();
    return notImplemented("DbFetchDatabaseType", &err);
}

CORBA::ULong StandInServant::DbLogonServer(const KTI::KTIdbdll::DbLogonInfo_TYPE&,
                                           KTI::KTIdbdll::DbLogonInfo_TYPE_out logonInfoOut,
                                           const CORBA::WChar*, const CORBA::WChar*, CORBA::ULong&,
                                           KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    // The parentheses matter: for a struct without a constructor of its own they zero the plain
    // members, which would otherwise hold chance values in the reply.
    logonInfoOut = new KTI::KTIdbdll::DbLogonInfo_TYPE();
    return notImplemented("DbLogonServer", &err);
}

CORBA::ULong StandInServant::DbLogoffServer(CORBA::ULong, KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    return notImplemented("DbLogoffServer", &err);
}

CORBA::ULong StandInServant::DbFetchServerName(CORBA::ULong, CORBA::WString_out serverName,
                                               KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    serverName = emptyText();
    return notImplemented("DbFetchServerName", &err);
}

CORBA::ULong StandInServant::DbMatchLogonInfo(const KTI::KTIdbdll::DbLogonInfo_TYPE&,
                                              const KTI::KTIdbdll::DbLogonInfo_TYPE&,
                                              const CORBA::WChar*, const CORBA::WChar*,
                                              const CORBA::WChar*,
                                              const KTI::KTIdbdll::SeqDbMatchLogonInfoOptions&,
                                              CORBA::Boolean& matched) {
    matched = false;
    return notImplemented("DbMatchLogonInfo", nullptr);
}

CORBA::ULong StandInServant::DbUpdateLogonInfo(CORBA::ULong, const KTI::KTIdbdll::DbLogonInfo_TYPE&,
                                               KTI::KTIdbdll::DbLogonInfo_TYPE_out logonInfoOut,
                                               const CORBA::WChar*, const CORBA::WChar*,
                                               KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    logonInfoOut = new KTI::KTIdbdll::DbLogonInfo_TYPE();
    return notImplemented("DbUpdateLogonInfo", &err);
}

CORBA::ULong StandInServant::DbFetchLogonUIInfo(CORBA::ULong,
                                                const KTI::KTIdbdll::DbLogonInfo_TYPE&,
                                                const CORBA::WChar*, const CORBA::WChar*,
                                                KTI::KTIdbdll::DbLogonInfo_TYPE_out logonInfoOut,
                                                KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    logonInfoOut = new KTI::KTIdbdll::DbLogonInfo_TYPE();
    return notImplemented("DbFetchLogonUIInfo", &err);
}

CORBA::ULong StandInServant::DbFetchTableQualifiers(CORBA::ULong,
                                                    const KTI::KTIdbdll::DbFetchTableOptions_TYPE&,
                                                    const CORBA::WChar*,
                                                    KTI::KTIdbdll::SeqWstring_out qualifiers,
                                                    CORBA::ULong& number4,
                                                    KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    // A new sequence has length 0. The number beside it is a plain reference and would keep
    // whatever it held, so it is set as well.
    qualifiers = new KTI::KTIdbdll::SeqWstring;
    number4 = 0;
    return notImplemented("DbFetchTableQualifiers", &err);
}

CORBA::ULong StandInServant::DbFetchTableList(CORBA::ULong,
                                              const KTI::KTIdbdll::DbFetchTableOptions_TYPE&,
                                              const CORBA::WChar*, CORBA::Boolean,
                                              KTI::KTIdbdll::SeqDbTableInfos_out tableInfos,
                                              CORBA::ULong& number5,
                                              KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    tableInfos = new KTI::KTIdbdll::SeqDbTableInfos;
    number5 = 0;
    return notImplemented("DbFetchTableList", &err);
}

CORBA::ULong StandInServant::DbFetchTableInfoEx(CORBA::ULong, const CORBA::WChar*,
                                                const KTI::KTIdbdll::DbFetchTableInfoOptions_TYPE&,
                                                KTI::KTIdbdll::DbTableInfo_TYPE_out tableInfo,
                                                KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    tableInfo = new KTI::KTIdbdll::DbTableInfo_TYPE();
    return notImplemented("DbFetchTableInfoEx", &err);
}

// The table info is the caller's own argument, and the servant keeps nothing of those it sent, so
// there is nothing to release.
CORBA::ULong StandInServant::DbFreeTableInfo(const KTI::KTIdbdll::DbTableInfo_TYPE&) {
    return notImplemented("DbFreeTableInfo", nullptr);
}

CORBA::ULong StandInServant::DbFetchTableFields(
    CORBA::ULong, const KTI::KTIdbdll::DbTableInfo_TYPE&, CORBA::ULong,
    const KTI::KTIdbdll::SeqDbParameterInfos&, const KTI::KTIdbdll::SeqDbValues&,
    CORBA::ULong& number5, KTI::KTIdbdll::SeqDbFieldInfos_out fieldInfos,
    KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    number5 = 0;
    fieldInfos = new KTI::KTIdbdll::SeqDbFieldInfos;
    return notImplemented("DbFetchTableFields", &err);
}

CORBA::ULong StandInServant::DbFetchTableParameters(
    CORBA::ULong, const KTI::KTIdbdll::DbTableInfo_TYPE&, CORBA::ULong& number2,
    KTI::KTIdbdll::SeqDbParameterInfos_out parameterInfos,
    KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    number2 = 0;
    parameterInfos = new KTI::KTIdbdll::SeqDbParameterInfos;
    return notImplemented("DbFetchTableParameters", &err);
}

CORBA::ULong StandInServant::DbFetchTableIndexes(CORBA::Long,
                                                 const KTI::KTIdbdll::DbTableInfo_TYPE&,
                                                 CORBA::ULong& number2,
                                                 KTI::KTIdbdll::SeqDbIndexInfos_out indexInfos,
                                                 KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    number2 = 0;
    indexInfos = new KTI::KTIdbdll::SeqDbIndexInfos;
    return notImplemented("DbFetchTableIndexes", &err);
}

CORBA::ULong StandInServant::DbGetForeignKeyInfo(
    CORBA::ULong, const KTI::KTIdbdll::DbTableInfo_TYPE&, const KTI::KTIdbdll::DbTableInfo_TYPE&,
    CORBA::ULong& number3, KTI::KTIdbdll::SeqDbForeignKeyInfos_out foreignKeyInfos,
    KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    number3 = 0;
    foreignKeyInfos = new KTI::KTIdbdll::SeqDbForeignKeyInfos;
    return notImplemented("DbGetForeignKeyInfo", &err);
}

CORBA::ULong StandInServant::DbBuildCommand(CORBA::ULong,
                                            const KTI::KTIdbdll::DbQueryDefinition_TYPE1&,
                                            const KTI::KTIdbdll::DbQueryDefinition_TYPE2&,
                                            const KTI::KTIdbdll::DbQueryOptions_TYPE&,
                                            CORBA::Boolean, CORBA::WString_out command,
                                            KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    command = emptyText();
    return notImplemented("DbBuildCommand", &err);
}

CORBA::ULong StandInServant::DbExecuteQuery(
    CORBA::ULong, KTI::KTIdbdll::DbQueryType_TYPE, const KTI::KTIdbdll::DbQueryDefinition_TYPE1&,
    const KTI::KTIdbdll::DbQueryDefinition_TYPE2&, const KTI::KTIdbdll::DbQueryOptions_TYPE&,
    const CORBA::WChar*, const KTI::KTIdbdll::DbRelationshipValue_TYPE&, CORBA::ULong& number7,
    KTI::KTIdbdll::SeqDbValues_out values, KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    number7 = 0;
    values = new KTI::KTIdbdll::SeqDbValues;
    return notImplemented("DbExecuteQuery", &err);
}

CORBA::ULong StandInServant::DbCancelQuery(CORBA::ULong, CORBA::ULong,
                                           KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    return notImplemented("DbCancelQuery", &err);
}

CORBA::ULong StandInServant::DbCloseRowset(CORBA::ULong, KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    // No rowset can be open, since DbExecuteQuery() opens none; the refusal does not depend on the
    // handle.
    return notImplemented("DbCloseRowset", &err);
}

CORBA::ULong StandInServant::DbUpdateFilter(CORBA::ULong,
                                            const KTI::KTIdbdll::DbFieldRangeNode_TYPE&,
                                            KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    return notImplemented("DbUpdateFilter", &err);
}

CORBA::ULong StandInServant::DbUpdateSort(CORBA::ULong, CORBA::ULong,
                                          const KTI::KTIdbdll::SeqDbSortFieldInfos&,
                                          KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    return notImplemented("DbUpdateSort", &err);
}

CORBA::ULong StandInServant::DbFetchRowsetFields(CORBA::ULong, CORBA::ULong& number1,
                                                 KTI::KTIdbdll::SeqDbFieldInfos_out fieldInfos,
                                                 KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    number1 = 0;
    fieldInfos = new KTI::KTIdbdll::SeqDbFieldInfos;
    return notImplemented("DbFetchRowsetFields", &err);
}

CORBA::ULong StandInServant::DbBindToFieldEx(CORBA::ULong,
                                             const KTI::KTIdbdll::DbFieldBindingInfo_TYPE&,
                                             KTI::KTIdbdll::DbBindingHandle_TYPE& bindingHandle,
                                             KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    // Passed by plain reference and not through an _out type, so a default value is assigned and
    // nothing is allocated.
    bindingHandle = KTI::KTIdbdll::DbBindingHandle_TYPE();
    return notImplemented("DbBindToFieldEx", &err);
}

CORBA::ULong StandInServant::DbReadNRecords(CORBA::ULong, CORBA::ULong,
                                            KTI::KTIdbdll::SeqRowData_out rows,
                                            CORBA::ULong& number3, CORBA::Boolean& flag4,
                                            KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    // A client that looks at the values despite the refusal finds an empty sequence, 0 and false.
    rows = new KTI::KTIdbdll::SeqRowData;
    number3 = 0;
    flag4 = false;
    return notImplemented("DbReadNRecords", &err);
}

CORBA::ULong StandInServant::DbReadNRecordValues(CORBA::ULong, CORBA::ULong,
                                                 KTI::KTIdbdll::SeqDbValues_out values,
                                                 CORBA::ULong& number3, CORBA::Boolean& flag4,
                                                 KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    values = new KTI::KTIdbdll::SeqDbValues;
    number3 = 0;
    flag4 = false;
    return notImplemented("DbReadNRecordValues", &err);
}

CORBA::ULong StandInServant::ReadLOB(CORBA::ULong, CORBA::ULong, CORBA::ULong, CORBA::Short,
                                     KTI::KTIdbdll::SeqOctet_out lobData,
                                     KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    // Written with its namespace, because the bare name SeqOctet stands for the KTIovlov type in
    // this file.
    lobData = new KTI::KTIdbdll::SeqOctet;
    return notImplemented("ReadLOB", &err);
}

CORBA::ULong StandInServant::DbGetServerFunctionInfo(
    CORBA::ULong, CORBA::ULong,
    KTI::KTIdbdll::DbServerFunctionSupportInfo_TYPE_out serverFunctionSupportInfo,
    KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    serverFunctionSupportInfo = new KTI::KTIdbdll::DbServerFunctionSupportInfo_TYPE();
    return notImplemented("DbGetServerFunctionInfo", &err);
}

CORBA::ULong StandInServant::DbParseExpressionOnServer(CORBA::ULong,
                                                       KTI::KTIdbdll::DbFieldInfo_TYPE&,
                                                       CORBA::ULong,
                                                       const KTI::KTIdbdll::SeqDbTableInfos&,
                                                       KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    return notImplemented("DbParseExpressionOnServer", &err);
}

CORBA::ULong StandInServant::DbHandleUIPropertyRequest(CORBA::ULong, CORBA::ULong,
                                                       const CORBA::WChar*, const CORBA::WChar*,
                                                       const CORBA::WChar*, const CORBA::WChar*,
                                                       CORBA::WString_out text6,
                                                       KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    text6 = emptyText();
    return notImplemented("DbHandleUIPropertyRequest", &err);
}

CORBA::ULong StandInServant::DbBuildFullyQualifiedTableName(
    CORBA::ULong, const CORBA::WChar*, const CORBA::WChar*, const CORBA::WChar*,
    CORBA::WString_out fullyQualifiedName, KTI::KTIdbdll::DbErrorInfo_TYPE_out err) {
    fullyQualifiedName = emptyText();
    return notImplemented("DbBuildFullyQualifiedTableName", &err);
}

}  // namespace standin
