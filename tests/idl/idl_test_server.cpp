// A small JavaServer for the round-trip tests: it answers each operation with values derived
// from its arguments, so that a test can check both directions of the wire. It prints its
// IOR on one line of standard output and exits after shutdownServer, or when its parent
// dies.
//
// Special arguments of setMaximumRecords: kDieMidCall kills the process while the call is in
// progress, kHangMidCall never answers.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "kti_names.h"
#include "orb/orb.h"
#include "orb/wide_text.h"
#include "test_server_protocol.h"

namespace {

using namespace KTI;
using orb::fromWString;
using orb::wstringDup;

// Stays nil until main has the result of initServerOrb. It is global because shutdownServer runs
// on the servant, which holds no ORB reference of its own, and has to stop the same ORB that main
// is running.
CORBA::ORB_ptr g_orb = CORBA::ORB::_nil();

// A report with `depth` levels of children below it, one child per level.
void fillErrorTree(KTIovlov::ErrorInfo& err, CORBA::Long code, const std::u16string& text,
                   int depth) {
    // Each level gets the code of its parent plus one and the text of its parent plus a slash and
    // kNonBmp. Code c and text "t" with depth 2 thus give c "t", c+1 "t/X" and c+2 "t/X/X", where
    // X is kNonBmp. A client can rebuild the expected values level by level.
    err.errCode = code;
    err.errmsg = wstringDup(text);
    // The length has to be set before childError[0] is touched, since that is what creates the
    // element. At depth 0 the list is empty, which marks the leaf.
    err.childError.length(depth > 0 ? 1 : 0);
    // The child is filled in place inside its parent's sequence, so the root report owns the whole
    // chain. The shrinking depth ends the recursion.
    if (depth > 0)
        fillErrorTree(err.childError[0], code + 1, text + u"/" + idltest::kNonBmp, depth - 1);
}

// Same chain shape as fillErrorTree, but the text counts down while the code counts up. Code 10
// with depth 2 gives 10 "level 2" native -10, then 11 "level 1" native -11, then 12 "level 0"
// native -12.
void fillDbErrorTree(KTIdbdll::DbErrorInfo& err, CORBA::ULong code, int depth) {
    // The number is cast without a check, and omniORB refuses to send an enum out of range. The
    // root code plus the depth must therefore still be a member of DbError.
    err.errCode = static_cast<KTIdbdll::DbError>(code);
    // The depth is turned into one character, so this reads as a digit for depths 0 to 9 only.
    err.errmsg = wstringDup(u"level " + std::u16string(1, char16_t(u'0' + depth)));
    // The cast to a signed type comes before the minus sign. Negating the unsigned code would wrap
    // around instead of giving a negative number.
    err.nativeCode = -static_cast<CORBA::Long>(code);
    err.childError.length(depth > 0 ? 1 : 0);
    if (depth > 0) fillDbErrorTree(err.childError[0], code + 1, depth - 1);
}

// Makes a report that says "no error". It is allocated with new because it ends up in an out
// parameter, whose receiver takes ownership. The text and the child list stay empty as
// constructed; createRowsets adds children to it afterwards.
KTIovlov::ErrorInfo* okError() {
    auto* err = new KTIovlov::ErrorInfo;
    err->errCode = 0;
    return err;
}

// The driver's counterpart of okError. The enum and the number are assigned by hand because the
// generated structs do not initialise plain members, while strings and sequences start out empty.
KTIdbdll::DbErrorInfo* okDbError() {
    auto* err = new KTIdbdll::DbErrorInfo;
    err->errCode = KTIdbdll::DbErr_NoError;
    err->nativeCode = 0;
    return err;
}

// The servant behind the one object reference this process offers. Session and server handles are
// not looked up anywhere: they are ignored or, in getNextRowset, used as plain input. The only
// data carried from one call to another is m_values. Variable-length results are allocated here
// and handed to the ORB through the out parameters, which sends and then frees them.
class Server : public POA_KTI::KTIjavaserver::JavaServer {
public:
    // JavaServer
    void ping() override {}

    // Echoes both names as "implementation|servant" in the root text, in the good case and in the
    // failing one. A failure is reported through err alone: the result is 7 either way and no
    // exception is raised.
    CORBA::ULong initSession(const CORBA::WChar* implementationClass,
                             const CORBA::WChar* servantName,
                             KTIjavaserver::JavaServerErrorInfo_out err) override {
        const std::u16string impl = fromWString(implementationClass);
        auto* info = new KTIjavaserver::JavaServerErrorInfo;
        info->errmsg = wstringDup(impl + u"|" + fromWString(servantName));
        // impl is a std::u16string, so this compares the characters and not two pointers. Only
        // this exact name takes the failing branch.
        if (impl == idltest::kFailingImplementation) {
            info->errCode = KTIjavaserver::JavaServerErr_CannotInstantiateImpl;
            info->childError.length(1);
            info->childError[0].errCode = KTIjavaserver::JavaServerErr_CannotInstantiateImpl;
            info->childError[0].errmsg = wstringDup(u"class not found");
            // A second level of nesting, with text outside the basic plane at the bottom. A client
            // that decodes only the first child, or loses surrogate pairs, shows up here.
            info->childError[0].childError.length(1);
            info->childError[0].childError[0].errCode = KTIjavaserver::JavaServerErr_NoError;
            info->childError[0].childError[0].errmsg = wstringDup(idltest::kNonBmp);
        } else {
            info->errCode = KTIjavaserver::JavaServerErr_NoError;
        }
        // Assigning the pointer hands the report over to the out parameter, so it must not be
        // deleted or kept here afterwards.
        err = info;
        return 7;
    }

    // The argument false means "do not wait for running requests". This call is itself a running
    // request, so waiting would mean waiting for itself. Once the ORB has shut down, run returns
    // in main and the process ends with code 0.
    void shutdownServer() override { g_orb->shutdown(false); }

    // ovlov, first generation
    CORBA::Long initialization(const CORBA::WChar*, const CORBA::WChar*, const CORBA::WChar*,
                               CORBA::Long& sessionHandle) override {
        sessionHandle = 41;
        return 0;
    }
    CORBA::Long putGroupPaths(CORBA::Long, const KTIovlov::SeqXMLGroupPaths& paths) override {
        // Counts the paths, not their bytes; createRowsets is the operation that adds up bytes.
        return static_cast<CORBA::Long>(paths.length());
    }
    CORBA::Long getSchema(CORBA::Long, KTIovlov::SeqOctet_out schema) override {
        // The C++ mapping does not allow a null pointer as a variable-length out value, so "no
        // data" is sent as an allocated sequence of length 0. The other operations here that
        // return empty lists do the same.
        schema = new KTIovlov::SeqOctet;
        return 0;
    }
    CORBA::Long putRowsetMetaData(CORBA::Long, const KTIovlov::SeqOctet& meta) override {
        return static_cast<CORBA::Long>(meta.length());
    }
    // Hands the argument straight back and stores nothing, so getBatchSize still answers 100 after
    // any call of this one.
    CORBA::Long putBatchSize(CORBA::Long, CORBA::Long batchSize) override { return batchSize; }
    CORBA::Long getBatchSize(CORBA::Long, CORBA::Long& batchSize) override {
        batchSize = 100;
        return 0;
    }
    CORBA::Long getFirstRecordBatch(CORBA::Long, KTIovlov::SeqOctet_out batch) override {
        batch = new KTIovlov::SeqOctet;
        return 0;
    }
    CORBA::Long getNextRecordBatch(CORBA::Long, KTIovlov::SeqOctet_out batch,
                                   CORBA::Boolean& more) override {
        batch = new KTIovlov::SeqOctet;
        // One empty batch is the whole result, so a client that loops on this flag stops after its
        // first call.
        more = false;
        return 0;
    }
    CORBA::Long getConnInfosForMissingInfo(CORBA::Long, KTIovlov::SeqOctet_out infos) override {
        infos = new KTIovlov::SeqOctet;
        return 0;
    }
    CORBA::Long putConnInfosForMissingInfo(CORBA::Long, const KTIovlov::SeqOctet&) override {
        return 0;
    }
    CORBA::Long getParametersForMissingInfo(CORBA::Long, KTIovlov::SeqOctet_out params) override {
        params = new KTIovlov::SeqOctet;
        return 0;
    }
    CORBA::Long putParameterValuesForMissingInfo(CORBA::Long, const KTIovlov::SeqOctet&) override {
        return 0;
    }
    CORBA::Long termination(CORBA::Long) override { return 0; }

    // ovlov, Ex generation
    CORBA::Long initializationEx(const CORBA::WChar* token, const CORBA::WChar* cuid,
                                 const CORBA::WChar* servantName, CORBA::Long& sessionHandle,
                                 KTIovlov::ErrorInfo_out err) override {
        // The handle, the report and the result travel separately: the handle is a fixed constant,
        // the report carries the three texts, and the result is 0 whatever code the report holds.
        sessionHandle = idltest::kSessionHandle;
        auto* info = new KTIovlov::ErrorInfo;
        // Joining the arguments with bars in their order of declaration makes a swapped or damaged
        // one visible in the root text. The tree has kErrorDepth levels below the root, so
        // kErrorDepth + 1 in all.
        fillErrorTree(
            *info, idltest::kMissingConnectionInfo,
            fromWString(token) + u"|" + fromWString(cuid) + u"|" + fromWString(servantName),
            idltest::kErrorDepth);
        err = info;
        return 0;
    }
    CORBA::Long getDbSchema(CORBA::Long, KTIovlov::SeqOctet_out schema,
                            KTIovlov::ErrorInfo_out err) override {
        auto* bytes = new KTIovlov::SeqOctet;
        bytes->length(256);
        // Each of the 256 octet values appears once, at the index equal to itself. A zero byte
        // treated as an end, or a byte altered by a character conversion, is thereby visible.
        for (CORBA::ULong i = 0; i < 256; ++i) (*bytes)[i] = static_cast<CORBA::Octet>(i);
        schema = bytes;
        err = okError();
        return 0;
    }
    CORBA::Long createRowsets(CORBA::Long, const KTIovlov::SeqXMLGroupPaths& paths,
                              const KTIovlov::SeqOctet& meta,
                              KTIovlov::ErrorInfo_out err) override {
        // The error report lists each group path as text, the result counts every byte.
        auto* info = okError();
        // okError leaves the list empty, so it is sized here to one child per path. With no paths
        // it stays empty and the result is just the length of meta.
        info->childError.length(paths.length());
        // For paths of 3, 4 and 2 bytes and 4 bytes of meta, the total runs 4, 7, 11, 13.
        CORBA::Long total = static_cast<CORBA::Long>(meta.length());
        for (CORBA::ULong i = 0; i < paths.length(); ++i) {
            std::u16string text;
            // Each octet becomes one UTF-16 unit of the same value, with no UTF-8 decoding. Octets
            // are unsigned, so 0xFF becomes U+00FF and does not turn into a negative number on the
            // way.
            for (CORBA::ULong j = 0; j < paths[i].length(); ++j)
                text.push_back(static_cast<char16_t>(paths[i][j]));
            // The code is the index of the path, so a change in the order of the list can be seen
            // even when two paths have the same text.
            info->childError[i].errCode = static_cast<CORBA::Long>(i);
            info->childError[i].errmsg = wstringDup(text);
            total += static_cast<CORBA::Long>(paths[i].length());
        }
        err = info;
        return total;
    }
    // Any value other than the two special ones is returned unchanged, together with an empty
    // report.
    CORBA::Long setMaximumRecords(CORBA::Long, CORBA::Long maxRecords,
                                  KTIovlov::ErrorInfo_out err) override {
        // SIGKILL cannot be caught, so neither a reply nor an orderly close of the ORB takes
        // place. The system closes the socket, and the client loses the connection while it waits.
        if (maxRecords == idltest::kDieMidCall) kill(getpid(), SIGKILL);
        // Puts the thread that serves this call to sleep until a signal is handled. The connection
        // stays open and silent, which leaves the client's own timeout as the thing that ends the
        // call.
        if (maxRecords == idltest::kHangMidCall) pause();
        err = okError();
        return maxRecords;
    }
    CORBA::Long getNextRowset(CORBA::Long sessionHandle, KTIovlov::SeqOctet_out rowset,
                              CORBA::Boolean& moreRowsets, KTIovlov::ErrorInfo_out err) override {
        // The handle says how many bytes to send; more rowsets follow while it is above 1.
        auto* bytes = new KTIovlov::SeqOctet;
        // The handle must not be negative: the cast would turn -1 into 4294967295 bytes.
        const CORBA::ULong size = static_cast<CORBA::ULong>(sessionHandle);
        bytes->length(size);
        // The pattern repeats every 251 bytes, a prime, so it does not line up with buffer sizes
        // that are powers of two. A block lost or sent twice at such a boundary breaks the
        // sequence. In 1000 bytes, byte 251 is 0 again and the last one is 246.
        for (CORBA::ULong i = 0; i < size; ++i) (*bytes)[i] = static_cast<CORBA::Octet>(i % 251);
        rowset = bytes;
        // A handle of 1000 announces more rowsets, while 1 and 0 both report the last one; 0 also
        // sends an empty rowset.
        moreRowsets = sessionHandle > 1;
        err = okError();
        return 0;
    }
    CORBA::Long getConnectionInfosForMissingInfo(CORBA::Long, KTIovlov::SeqOctet_out infos,
                                                 KTIovlov::ErrorInfo_out err) override {
        infos = new KTIovlov::SeqOctet;
        err = okError();
        return 0;
    }
    CORBA::Long putConnectionInfosForMissingInfo(CORBA::Long, const KTIovlov::SeqOctet& infos,
                                                 KTIovlov::ErrorInfo_out err) override {
        err = okError();
        // The byte count shows that the sequence arrived in full. The first-generation operation
        // putConnInfosForMissingInfo always returns 0 instead.
        return static_cast<CORBA::Long>(infos.length());
    }
    CORBA::Long getParamsForMissingInfo(CORBA::Long, KTIovlov::SeqOctet_out params,
                                        KTIovlov::ErrorInfo_out err) override {
        params = new KTIovlov::SeqOctet;
        err = okError();
        return 0;
    }
    CORBA::Long putParamValuesForMissingInfo(CORBA::Long, const KTIovlov::SeqOctet& values,
                                             KTIovlov::ErrorInfo_out err) override {
        err = okError();
        return static_cast<CORBA::Long>(values.length());
    }
    CORBA::Long terminationEx(CORBA::Long, KTIovlov::ErrorInfo_out err) override {
        err = okError();
        return 0;
    }

    // DbDLL
    CORBA::ULong DbInitialize(const KTIdbdll::DbInitializationInfo& info, const CORBA::WChar*,
                              KTIdbdll::DbErrorInfo_out err) override {
        auto* report = new KTIdbdll::DbErrorInfo;
        // The caller picks the root code through runtimeLocation, and the tree also uses the two
        // codes after it, so all three must be valid DbError values.
        fillDbErrorTree(*report, info.runtimeLocation, 2);
        err = report;
        // Echoing a member of the argument shows that the record was read correctly, apart from
        // what the report says.
        return info.structSize;
    }
    CORBA::ULong DbTerminate(const CORBA::WChar*, KTIdbdll::DbErrorInfo_out err) override {
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbGetInfo(CORBA::ULong, KTIdbdll::DbInfoType infoType, CORBA::ULong& value,
                           KTIdbdll::DbErrorInfo_out err) override {
        // The answer depends on the position of the enumerator: a type with the value 35 gives
        // 350. Inserting enumerators before it changes what the client sees.
        value = static_cast<CORBA::ULong>(infoType) * 10;
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbFetchDatabaseType(const CORBA::WChar*, CORBA::WString_out type,
                                     KTIdbdll::DbErrorInfo_out err) override {
        // A string given to an out parameter is freed by the ORB, so even a fixed text has to go
        // through wstringDup and cannot be a literal.
        type = wstringDup(u"");
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbLogonServer(const KTIdbdll::DbLogonInfo& logonInfo,
                               KTIdbdll::DbLogonInfo_out logonInfoOut, const CORBA::WChar* text2,
                               const CORBA::WChar* text3, CORBA::ULong& number4,
                               KTIdbdll::DbErrorInfo_out err) override {
        // Starts from a deep copy, since the argument is const and belongs to the request. Members
        // not changed below, such as the nested session manager value, thus make the trip in both
        // directions.
        auto* out = new KTIdbdll::DbLogonInfo(logonInfo);
        out->logonProperties = wstringDup(fromWString(logonInfo.logonProperties) + u"|" +
                                          fromWString(text2) + u"|" + fromWString(text3));
        // Replaces whatever length the client claimed with the number of bytes received: a record
        // sent with 99 and three bytes comes back with 3.
        out->binaryDataLength = logonInfo.binaryData.length();
        logonInfoOut = out;
        // Works on the value that came in, so the result proves both directions of the inout
        // parameter: 20 comes back as 41.
        number4 = number4 * 2 + 1;
        err = okDbError();
        return 5;
    }
    CORBA::ULong DbLogoffServer(CORBA::ULong, KTIdbdll::DbErrorInfo_out err) override {
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbFetchServerName(CORBA::ULong, CORBA::WString_out name,
                                   KTIdbdll::DbErrorInfo_out err) override {
        name = wstringDup(u"");
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbMatchLogonInfo(const KTIdbdll::DbLogonInfo& a, const KTIdbdll::DbLogonInfo& b,
                                  const CORBA::WChar*, const CORBA::WChar*, const CORBA::WChar*,
                                  const KTIdbdll::SeqDbMatchLogonInfoOptions& options,
                                  CORBA::Boolean& matched) override {
        // Only binaryData decides the match. Comparing the lengths first keeps the index below
        // valid for both sequences, and the loop stops at the first difference. Two empty
        // sequences match.
        matched = a.binaryData.length() == b.binaryData.length();
        for (CORBA::ULong i = 0; matched && i < a.binaryData.length(); ++i)
            matched = a.binaryData[i] == b.binaryData[i];
        // The number of options goes back as the result, independent of the match, so the client
        // can check the sequence and the flag separately.
        return options.length();
    }
    CORBA::ULong DbUpdateLogonInfo(CORBA::ULong, const KTIdbdll::DbLogonInfo& info,
                                   KTIdbdll::DbLogonInfo_out out, const CORBA::WChar*,
                                   const CORBA::WChar*, KTIdbdll::DbErrorInfo_out err) override {
        // Returns an unchanged copy; the copy is needed because the ORB frees the out value
        // separately from the argument.
        out = new KTIdbdll::DbLogonInfo(info);
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbFetchLogonUIInfo(CORBA::ULong, const KTIdbdll::DbLogonInfo& info,
                                    const CORBA::WChar*, const CORBA::WChar*,
                                    KTIdbdll::DbLogonInfo_out out,
                                    KTIdbdll::DbErrorInfo_out err) override {
        out = new KTIdbdll::DbLogonInfo(info);
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbFetchTableQualifiers(CORBA::ULong, const KTIdbdll::DbFetchTableOptions&,
                                        const CORBA::WChar*, KTIdbdll::SeqWstring_out qualifiers,
                                        CORBA::ULong& number4,
                                        KTIdbdll::DbErrorInfo_out err) override {
        qualifiers = new KTIdbdll::SeqWstring;
        number4 = 0;
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbFetchTableList(CORBA::ULong, const KTIdbdll::DbFetchTableOptions&,
                                  const CORBA::WChar*, CORBA::Boolean,
                                  KTIdbdll::SeqDbTableInfos_out tables, CORBA::ULong& number5,
                                  KTIdbdll::DbErrorInfo_out err) override {
        tables = new KTIdbdll::SeqDbTableInfos;
        number5 = 0;
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbFetchTableInfoEx(CORBA::ULong, const CORBA::WChar*,
                                    const KTIdbdll::DbFetchTableInfoOptions&,
                                    KTIdbdll::DbTableInfo_out table,
                                    KTIdbdll::DbErrorInfo_out err) override {
        table = new KTIdbdll::DbTableInfo;
        err = okDbError();
        return 0;
    }
    // No table record is kept between calls, so there is nothing to free.
    CORBA::ULong DbFreeTableInfo(const KTIdbdll::DbTableInfo&) override { return 0; }
    CORBA::ULong DbFetchTableFields(CORBA::ULong, const KTIdbdll::DbTableInfo&, CORBA::ULong,
                                    const KTIdbdll::SeqDbParameterInfos&,
                                    const KTIdbdll::SeqDbValues& values, CORBA::ULong& number5,
                                    KTIdbdll::SeqDbFieldInfos_out fields,
                                    KTIdbdll::DbErrorInfo_out err) override {
        // The values are kept for DbReadNRecordValues, which hands them back.
        {
            // Calls may run on different threads, and DbReadNRecordValues reads the same member.
            // The lock covers just the copy.
            std::lock_guard<std::mutex> lock(m_valuesLock);
            // A deep copy that replaces the values of any earlier call. The argument belongs to
            // the request and does not outlive it.
            m_values = values;
        }
        // Taken from the argument and not from m_values, so no lock is needed. It counts the
        // values received, and not the entries of fields, which is empty.
        number5 = values.length();
        fields = new KTIdbdll::SeqDbFieldInfos;
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbFetchTableParameters(CORBA::ULong, const KTIdbdll::DbTableInfo&,
                                        CORBA::ULong& number2,
                                        KTIdbdll::SeqDbParameterInfos_out params,
                                        KTIdbdll::DbErrorInfo_out err) override {
        number2 = 0;
        params = new KTIdbdll::SeqDbParameterInfos;
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbFetchTableIndexes(CORBA::Long, const KTIdbdll::DbTableInfo&,
                                     CORBA::ULong& number2, KTIdbdll::SeqDbIndexInfos_out indexes,
                                     KTIdbdll::DbErrorInfo_out err) override {
        number2 = 0;
        indexes = new KTIdbdll::SeqDbIndexInfos;
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbGetForeignKeyInfo(CORBA::ULong, const KTIdbdll::DbTableInfo&,
                                     const KTIdbdll::DbTableInfo&, CORBA::ULong& number3,
                                     KTIdbdll::SeqDbForeignKeyInfos_out keys,
                                     KTIdbdll::DbErrorInfo_out err) override {
        number3 = 0;
        keys = new KTIdbdll::SeqDbForeignKeyInfos;
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbBuildCommand(CORBA::ULong, const KTIdbdll::DbQueryDefinition1&,
                                const KTIdbdll::DbQueryDefinition2&,
                                const KTIdbdll::DbQueryOptions&, CORBA::Boolean,
                                CORBA::WString_out command,
                                KTIdbdll::DbErrorInfo_out err) override {
        command = wstringDup(u"");
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbExecuteQuery(CORBA::ULong, KTIdbdll::DbQueryType,
                                const KTIdbdll::DbQueryDefinition1&,
                                const KTIdbdll::DbQueryDefinition2&,
                                const KTIdbdll::DbQueryOptions&, const CORBA::WChar*,
                                const KTIdbdll::DbRelationshipValue&, CORBA::ULong&,
                                KTIdbdll::SeqDbValues_out values,
                                KTIdbdll::DbErrorInfo_out err) override {
        values = new KTIdbdll::SeqDbValues;
        err = okDbError();
        return 0;
    }
    // Queries leave no state behind in this server, so cancelling, closing, filtering and sorting
    // just report success.
    CORBA::ULong DbCancelQuery(CORBA::ULong, CORBA::ULong, KTIdbdll::DbErrorInfo_out err) override {
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbCloseRowset(CORBA::ULong, KTIdbdll::DbErrorInfo_out err) override {
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbUpdateFilter(CORBA::ULong, const KTIdbdll::DbFieldRangeNode&,
                                KTIdbdll::DbErrorInfo_out err) override {
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbUpdateSort(CORBA::ULong, CORBA::ULong, const KTIdbdll::SeqDbSortFieldInfos&,
                              KTIdbdll::DbErrorInfo_out err) override {
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbFetchRowsetFields(CORBA::ULong, CORBA::ULong& number1,
                                     KTIdbdll::SeqDbFieldInfos_out fields,
                                     KTIdbdll::DbErrorInfo_out err) override {
        number1 = 0;
        fields = new KTIdbdll::SeqDbFieldInfos;
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbBindToFieldEx(CORBA::ULong, const KTIdbdll::DbFieldBindingInfo& binding,
                                 KTIdbdll::DbBindingHandle& handle,
                                 KTIdbdll::DbErrorInfo_out err) override {
        handle.structSize = binding.structSize;
        // Each member of the handle comes from a different member of the binding, so mixed-up
        // members can be noticed. Ordinal 3 gives offset 24, and the occurrence is returned as the
        // size.
        handle.offset = binding.fieldOrdinal * 8;
        handle.dataType = binding.fieldType;
        handle.size = binding.occurence;
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbReadNRecords(CORBA::ULong, CORBA::ULong count, KTIdbdll::SeqRowData_out rows,
                                CORBA::ULong& number3, CORBA::Boolean& more,
                                KTIdbdll::DbErrorInfo_out err) override {
        // Every record holds one value of each kind of arm: text, blob, number, null.
        auto* data = new KTIdbdll::SeqRowData;
        // The sequence reaches its final size before references to its rows are taken; resizing it
        // later could move the rows.
        data->length(count);
        for (CORBA::ULong r = 0; r < count; ++r) {
            KTIdbdll::RowData& row = (*data)[r];
            row.length(4);
            // Setting an arm also sets the discriminator of the union. The last letter tells the
            // rows apart: a, b, c for rows 0 to 2.
            row[0].text(wstringDup(idltest::kNonBmp + std::u16string(1, char16_t(u'a' + r))));
            KTIdbdll::SeqOctet blob;
            // Every blob has a different length and none is empty. Row 2 gets three bytes: F0, F1,
            // F2. From the seventeenth byte on, the cast would wrap round to 00.
            blob.length(r + 1);
            for (CORBA::ULong i = 0; i <= r; ++i) blob[i] = static_cast<CORBA::Octet>(0xF0 + i);
            row[1].blob(blob);
            // Multiples of 2.5 such as 0, 2.5 and 5 are exact in binary, so the client may compare
            // them with plain equality.
            row[2].number(2.5 * r);
            row[3].null(true);
        }
        rows = data;
        number3 = count;
        more = false;
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbReadNRecordValues(CORBA::ULong, CORBA::ULong, KTIdbdll::SeqDbValues_out values,
                                     CORBA::ULong& number3, CORBA::Boolean& more,
                                     KTIdbdll::DbErrorInfo_out err) override {
        {
            std::lock_guard<std::mutex> lock(m_valuesLock);
            // Copied under the lock, so that a concurrent DbFetchTableFields cannot change the
            // list halfway. The ORB frees the copy, while m_values stays for the next read. The
            // requested count is ignored: all values come back, or none if nothing has been stored
            // yet.
            values = new KTIdbdll::SeqDbValues(m_values);
        }
        // Reads the private copy, which no other thread can reach, so the lock is already
        // released.
        number3 = values->length();
        more = false;
        err = okDbError();
        return 0;
    }
    CORBA::ULong ReadLOB(CORBA::ULong, CORBA::ULong, CORBA::ULong, CORBA::Short,
                         KTIdbdll::SeqOctet_out data, KTIdbdll::DbErrorInfo_out err) override {
        data = new KTIdbdll::SeqOctet;
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbGetServerFunctionInfo(CORBA::ULong, CORBA::ULong,
                                         KTIdbdll::DbServerFunctionSupportInfo_out info,
                                         KTIdbdll::DbErrorInfo_out err) override {
        info = new KTIdbdll::DbServerFunctionSupportInfo;
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbParseExpressionOnServer(CORBA::ULong, KTIdbdll::DbFieldInfo& field, CORBA::ULong,
                                           const KTIdbdll::SeqDbTableInfos& tables,
                                           KTIdbdll::DbErrorInfo_out err) override {
        // The field is an inout record and is changed in place. The new text is complete before
        // the assignment frees the old one: "a+b" becomes "(a+b)".
        field.expression = wstringDup(u"(" + fromWString(field.expression) + u")");
        // Carries the number of tables received, which gives the client a way to check that
        // sequence.
        field.nBytesInField = tables.length();
        // The old length is saved first because it is the index of the new element. Growing keeps
        // the existing entries, so one qualifier becomes two and the reply is larger than the
        // request.
        const CORBA::ULong n = field.table.qualifiers.length();
        field.table.qualifiers.length(n + 1);
        field.table.qualifiers[n] = wstringDup(u"added");
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbHandleUIPropertyRequest(CORBA::ULong, CORBA::ULong, const CORBA::WChar*,
                                           const CORBA::WChar*, const CORBA::WChar*,
                                           const CORBA::WChar*, CORBA::WString_out text6,
                                           KTIdbdll::DbErrorInfo_out err) override {
        text6 = wstringDup(u"");
        err = okDbError();
        return 0;
    }
    CORBA::ULong DbBuildFullyQualifiedTableName(CORBA::ULong, const CORBA::WChar* a,
                                                const CORBA::WChar* b, const CORBA::WChar* c,
                                                CORBA::WString_out name,
                                                KTIdbdll::DbErrorInfo_out err) override {
        // Plain joining without quoting or skipping: an empty middle part leaves two dots in a
        // row, as in "a..c".
        name = wstringDup(fromWString(a) + u"." + fromWString(b) + u"." + fromWString(c));
        err = okDbError();
        return 0;
    }

private:
    // Guards m_values and nothing else.
    std::mutex m_valuesLock;
    // The values of the latest DbFetchTableFields, shared by all clients and handles; empty until
    // the first such call.
    KTIdbdll::SeqDbValues m_values;
};

}  // namespace

int main(int argc, char** argv) {
    // No server outlives the test that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after the prctl call. If it died earlier,
    // this process has been adopted and sees 1 as its parent, so the check has to come second.
    if (getppid() == 1) return 1;
    try {
        // Has to be set before the servant can be called, because shutdownServer uses it.
        g_orb = orb::initServerOrb(argc, argv);
        CORBA::Object_var rootObject = g_orb->resolve_initial_references("RootPOA");
        PortableServer::POA_var root = PortableServer::POA::_narrow(rootObject);
        // Holds the reference that new created. The POA takes its own when the object is
        // activated, so the servant lives as long as either needs it.
        PortableServer::Servant_var<Server> servant(new Server);
        PortableServer::ObjectId_var id = root->activate_object(servant);
        CORBA::Object_var ref = root->id_to_reference(id);
        CORBA::String_var ior = g_orb->object_to_string(ref);
        PortableServer::POAManager_var manager = root->the_POAManager();
        // The manager starts in the holding state, in which requests are queued and not served. It
        // is activated before the reference is printed, so whoever reads the line can call at
        // once.
        manager->activate();
        std::printf("%s\n", ior.in());
        // Standard output is fully buffered when it is a pipe, and run blocks next. Without the
        // flush the parent would wait for a line that stays in the buffer.
        std::fflush(stdout);
        // Blocks until shutdownServer stops the ORB; destroy and release then clean up outside any
        // request.
        g_orb->run();
        g_orb->destroy();
        CORBA::release(g_orb);
        return 0;
    } catch (const CORBA::Exception& e) {
        // Goes to standard error, so that standard output never holds anything but the reference.
        std::fprintf(stderr, "idl_test_server: %s\n", e._name());
        return 1;
    }
}
