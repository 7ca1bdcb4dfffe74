// The stand-in's one object: JavaServer with its ovlov and DbDLL bases, answering as the
// script says (or, with real lists, from the real lists) and recording every call.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "KTIjavaserver.hh"
#include "call_log.h"
#include "real_lists.h"
#include "script.h"

namespace standin {

// Remote calls can arrive on several ORB threads at once, while waitForShutdown and idleTime face
// the code that hosts the object; so the counters and the next handle are atomic and the shutdown
// and activity state has a mutex. The overrides must match the generated skeleton exactly: with
// override a mismatch is a compile error, without it the method would be a separate overload that
// no client reaches. The mutex and the atomics also keep the servant from being copied.
class StandInServant : public POA_KTI::KTIjavaserver::JavaServer {
public:
    // lists: the real-list mode, which answers the Ex operations of ovlov; null: the script
    // answers every call. The script's exit-at, crash, delay and raise= apply in both modes.
    StandInServant(Script& script, CallLog& log, RealLists* lists = nullptr);

    // Blocks until shutdownServer was called or the time has passed; true for the former.
    bool waitForShutdown(std::chrono::milliseconds timeout);
    // Since the last call ended; zero while a call runs.
    std::chrono::steady_clock::duration idleTime() const;

    // JavaServer
    void ping() override;
    // Both texts belong to the ORB and last only as long as the call; keeping one needs a copy.
    // err is a result that the servant hands over, on success as well, because the CORBA C++
    // mapping does not let a null result go back.
    CORBA::ULong initSession(const CORBA::WChar* implementationClass,
                             const CORBA::WChar* servantName,
                             KTI::KTIjavaserver::JavaServerErrorInfo_out err) override;
    // Ends the wait of waitForShutdown and of each call held in hang. These can be waiting at the
    // same moment, so the wake-up has to reach all of them; waking a single thread could release a
    // held reply and leave the host asleep.
    void shutdownServer() override;

    // ovlov
    CORBA::Long initialization(const CORBA::WChar* enterpriseToken,
                               const CORBA::WChar* reportInstanceCuid,
                               const CORBA::WChar* servantName,
                               CORBA::Long& sessionHandle) override;
    // sessionHandle is the number that initialization gave back. It is the first argument of each
    // ovlov operation except the two that open a session, so one object can tell several sessions
    // apart.
    CORBA::Long putGroupPaths(CORBA::Long sessionHandle,
                              const KTI::KTIovlov::SeqXMLGroupPaths& groupPaths) override;
    // Neither this operation nor the others from initialization to termination have an error
    // result: a failure shows only in the returned number or as a CORBA exception.
    CORBA::Long getSchema(CORBA::Long sessionHandle, KTI::KTIovlov::SeqOctet_out schema) override;
    // The octets are an in argument and stay the ORB's property, so whatever is needed after the
    // call has to be copied.
    CORBA::Long putRowsetMetaData(CORBA::Long sessionHandle,
                                  const KTI::KTIovlov::SeqOctet& rowsetMeta) override;
    // The size is signed on the wire, so zero and negative values can arrive from a client.
    CORBA::Long putBatchSize(CORBA::Long sessionHandle, CORBA::Long batchSize) override;
    // Result and return value are both CORBA::Long, so the compiler does not notice when they are
    // mixed up: the size goes into batchSize.
    CORBA::Long getBatchSize(CORBA::Long sessionHandle, CORBA::Long& batchSize) override;
    // Has no flag for further batches, unlike getNextRecordBatch; the signature alone does not
    // tell a client whether more follow the first one.
    CORBA::Long getFirstRecordBatch(CORBA::Long sessionHandle,
                                    KTI::KTIovlov::SeqOctet_out recordBatch) override;
    // moreRecordBatches goes back with each reply, so it needs a value on every path, also when
    // recordBatch is empty; a client's fetch loop can end on it.
    CORBA::Long getNextRecordBatch(CORBA::Long sessionHandle,
                                   KTI::KTIovlov::SeqOctet_out recordBatch,
                                   CORBA::Boolean& moreRecordBatches) override;
    // Sends connection infos out; putConnInfosForMissingInfo takes them in the other direction.
    // The sequence must exist even when there is nothing to ask for: an empty one, not null.
    CORBA::Long getConnInfosForMissingInfo(CORBA::Long sessionHandle,
                                           KTI::KTIovlov::SeqOctet_out connectionInfos) override;
    CORBA::Long putConnInfosForMissingInfo(CORBA::Long sessionHandle,
                                           const KTI::KTIovlov::SeqOctet& connectionInfos) override;
    CORBA::Long getParametersForMissingInfo(CORBA::Long sessionHandle,
                                            KTI::KTIovlov::SeqOctet_out params) override;
    CORBA::Long putParameterValuesForMissingInfo(
        CORBA::Long sessionHandle, const KTI::KTIovlov::SeqOctet& paramValues) override;
    CORBA::Long termination(CORBA::Long sessionHandle) override;
    // Takes the same arguments as initialization and adds err, as do the operations from here to
    // terminationEx. sessionHandle is a plain reference that is sent back even when err reports a
    // failure, so it needs a value then too.
    CORBA::Long initializationEx(const CORBA::WChar* enterpriseToken,
                                 const CORBA::WChar* reportInstanceCuid,
                                 const CORBA::WChar* servantName, CORBA::Long& sessionHandle,
                                 KTI::KTIovlov::ErrorInfo_out err) override;
    // Two results are handed over here, schema and err, and both have to be set on each return,
    // whichever of them carries the news.
    CORBA::Long getDbSchema(CORBA::Long sessionHandle, KTI::KTIovlov::SeqOctet_out schema,
                            KTI::KTIovlov::ErrorInfo_out err) override;
    // Takes in one call what putGroupPaths and putRowsetMetaData take in two, so the paths and the
    // requested fields belong to the same request and nothing has to be remembered between calls.
    CORBA::Long createRowsets(CORBA::Long sessionHandle,
                              const KTI::KTIovlov::SeqXMLGroupPaths& groupPaths,
                              const KTI::KTIovlov::SeqOctet& rowsetMeta,
                              KTI::KTIovlov::ErrorInfo_out err) override;
    // The limit is signed, like the size in putBatchSize, so values below 1 can arrive and need a
    // defined meaning.
    CORBA::Long setMaximumRecords(CORBA::Long sessionHandle, CORBA::Long maxRecords,
                                  KTI::KTIovlov::ErrorInfo_out err) override;
    // Rowset, flag and error go back together. moreRowsets has to be set on failure too, or a
    // client that loops on it would act on a leftover value.
    CORBA::Long getNextRowset(CORBA::Long sessionHandle, KTI::KTIovlov::SeqOctet_out rowset,
                              CORBA::Boolean& moreRowsets,
                              KTI::KTIovlov::ErrorInfo_out err) override;
    // A separate operation from getConnInfosForMissingInfo, not an overload: the names differ, so
    // each needs its own entry wherever operations are told apart by name.
    CORBA::Long getConnectionInfosForMissingInfo(CORBA::Long sessionHandle,
                                                 KTI::KTIovlov::SeqOctet_out connectionInfos,
                                                 KTI::KTIovlov::ErrorInfo_out err) override;
    // The direction of the octets is turned round against the get operation: connectionInfos is
    // only borrowed from the ORB, and err is the one thing handed over.
    CORBA::Long putConnectionInfosForMissingInfo(CORBA::Long sessionHandle,
                                                 const KTI::KTIovlov::SeqOctet& connectionInfos,
                                                 KTI::KTIovlov::ErrorInfo_out err) override;
    CORBA::Long getParamsForMissingInfo(CORBA::Long sessionHandle,
                                        KTI::KTIovlov::SeqOctet_out params,
                                        KTI::KTIovlov::ErrorInfo_out err) override;
    CORBA::Long putParamValuesForMissingInfo(CORBA::Long sessionHandle,
                                             const KTI::KTIovlov::SeqOctet& paramValues,
                                             KTI::KTIovlov::ErrorInfo_out err) override;
    CORBA::Long terminationEx(CORBA::Long sessionHandle, KTI::KTIovlov::ErrorInfo_out err) override;

    // DbDLL: every operation answers "not implemented".
    CORBA::ULong DbInitialize(const KTI::KTIdbdll::DbInitializationInfo_TYPE& initializationInfo,
                              const CORBA::WChar* text1,
                              KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbTerminate(const CORBA::WChar* text0,
                             KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbGetInfo(CORBA::ULong handle, KTI::KTIdbdll::DbInfoType_TYPE infoType,
                           CORBA::ULong& infoValue,
                           KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    // A WString_out is freed after the reply has been sent, so it must come from
    // CORBA::wstring_dup or wstring_alloc, not from a literal or a buffer of the servant. Refusing
    // the call does not lift this: the string still has to be there, empty if need be.
    CORBA::ULong DbFetchDatabaseType(const CORBA::WChar* text0, CORBA::WString_out databaseType,
                                     KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    // logonInfo and logonInfoOut are separate objects; nothing is carried over from the first to
    // the second unless it is copied.
    CORBA::ULong DbLogonServer(const KTI::KTIdbdll::DbLogonInfo_TYPE& logonInfo,
                               KTI::KTIdbdll::DbLogonInfo_TYPE_out logonInfoOut,
                               const CORBA::WChar* text2, const CORBA::WChar* text3,
                               CORBA::ULong& number4,
                               KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbLogoffServer(CORBA::ULong handle,
                                KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbFetchServerName(CORBA::ULong handle, CORBA::WString_out serverName,
                                   KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    // Has no error result, so a refusal can show only in the returned number; matched still needs
    // a value, as it is sent back in any case.
    CORBA::ULong DbMatchLogonInfo(const KTI::KTIdbdll::DbLogonInfo_TYPE& logonInfo0,
                                  const KTI::KTIdbdll::DbLogonInfo_TYPE& logonInfo1,
                                  const CORBA::WChar* text2, const CORBA::WChar* text3,
                                  const CORBA::WChar* text4,
                                  const KTI::KTIdbdll::SeqDbMatchLogonInfoOptions& matchOptions,
                                  CORBA::Boolean& matched) override;
    CORBA::ULong DbUpdateLogonInfo(CORBA::ULong handle,
                                   const KTI::KTIdbdll::DbLogonInfo_TYPE& logonInfo,
                                   KTI::KTIdbdll::DbLogonInfo_TYPE_out logonInfoOut,
                                   const CORBA::WChar* text3, const CORBA::WChar* text4,
                                   KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbFetchLogonUIInfo(CORBA::ULong handle,
                                    const KTI::KTIdbdll::DbLogonInfo_TYPE& logonInfo,
                                    const CORBA::WChar* text2, const CORBA::WChar* text3,
                                    KTI::KTIdbdll::DbLogonInfo_TYPE_out logonInfoOut,
                                    KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    // Integer results such as number4 are plain references. Nothing forces an assignment, and one
    // left alone is sent with whatever it held.
    CORBA::ULong DbFetchTableQualifiers(
        CORBA::ULong handle, const KTI::KTIdbdll::DbFetchTableOptions_TYPE& fetchTableOptions,
        const CORBA::WChar* text2, KTI::KTIdbdll::SeqWstring_out qualifiers, CORBA::ULong& number4,
        KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbFetchTableList(CORBA::ULong handle,
                                  const KTI::KTIdbdll::DbFetchTableOptions_TYPE& fetchTableOptions,
                                  const CORBA::WChar* text2, CORBA::Boolean flag3,
                                  KTI::KTIdbdll::SeqDbTableInfos_out tableInfos,
                                  CORBA::ULong& number5,
                                  KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbFetchTableInfoEx(
        CORBA::ULong handle, const CORBA::WChar* text1,
        const KTI::KTIdbdll::DbFetchTableInfoOptions_TYPE& fetchTableInfoOptions,
        KTI::KTIdbdll::DbTableInfo_TYPE_out tableInfo,
        KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    // Neither an error result nor any other output: the returned number is the whole answer.
    CORBA::ULong DbFreeTableInfo(const KTI::KTIdbdll::DbTableInfo_TYPE& tableInfo) override;
    CORBA::ULong DbFetchTableFields(CORBA::ULong handle,
                                    const KTI::KTIdbdll::DbTableInfo_TYPE& tableInfo,
                                    CORBA::ULong number2,
                                    const KTI::KTIdbdll::SeqDbParameterInfos& parameterInfos,
                                    const KTI::KTIdbdll::SeqDbValues& values, CORBA::ULong& number5,
                                    KTI::KTIdbdll::SeqDbFieldInfos_out fieldInfos,
                                    KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbFetchTableParameters(CORBA::ULong handle,
                                        const KTI::KTIdbdll::DbTableInfo_TYPE& tableInfo,
                                        CORBA::ULong& number2,
                                        KTI::KTIdbdll::SeqDbParameterInfos_out parameterInfos,
                                        KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    // The handle is a signed CORBA::Long here, while the other DbDLL operations with a handle take
    // CORBA::ULong. Changing it to match them would break the override.
    CORBA::ULong DbFetchTableIndexes(CORBA::Long handle,
                                     const KTI::KTIdbdll::DbTableInfo_TYPE& tableInfo,
                                     CORBA::ULong& number2,
                                     KTI::KTIdbdll::SeqDbIndexInfos_out indexInfos,
                                     KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbGetForeignKeyInfo(CORBA::ULong handle,
                                     const KTI::KTIdbdll::DbTableInfo_TYPE& tableInfo1,
                                     const KTI::KTIdbdll::DbTableInfo_TYPE& tableInfo2,
                                     CORBA::ULong& number3,
                                     KTI::KTIdbdll::SeqDbForeignKeyInfos_out foreignKeyInfos,
                                     KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    // The two query definitions have different types, so they cannot be swapped by mistake; the
    // order has to stay as the skeleton has it.
    CORBA::ULong DbBuildCommand(CORBA::ULong handle,
                                const KTI::KTIdbdll::DbQueryDefinition_TYPE1& queryDefinition1,
                                const KTI::KTIdbdll::DbQueryDefinition_TYPE2& queryDefinition2,
                                const KTI::KTIdbdll::DbQueryOptions_TYPE& queryOptions,
                                CORBA::Boolean flag4, CORBA::WString_out command,
                                KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbExecuteQuery(CORBA::ULong handle, KTI::KTIdbdll::DbQueryType_TYPE queryType,
                                const KTI::KTIdbdll::DbQueryDefinition_TYPE1& queryDefinition1,
                                const KTI::KTIdbdll::DbQueryDefinition_TYPE2& queryDefinition2,
                                const KTI::KTIdbdll::DbQueryOptions_TYPE& queryOptions,
                                const CORBA::WChar* text5,
                                const KTI::KTIdbdll::DbRelationshipValue_TYPE& relationshipValue,
                                CORBA::ULong& number7, KTI::KTIdbdll::SeqDbValues_out values,
                                KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbCancelQuery(CORBA::ULong handle, CORBA::ULong number1,
                               KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbCloseRowset(CORBA::ULong handle,
                               KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbUpdateFilter(CORBA::ULong handle,
                                const KTI::KTIdbdll::DbFieldRangeNode_TYPE& rangeNode,
                                KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbUpdateSort(CORBA::ULong handle, CORBA::ULong number1,
                              const KTI::KTIdbdll::SeqDbSortFieldInfos& sortFieldInfos,
                              KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbFetchRowsetFields(CORBA::ULong handle, CORBA::ULong& number1,
                                     KTI::KTIdbdll::SeqDbFieldInfos_out fieldInfos,
                                     KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    // bindingHandle is a plain reference to a struct, not an _out type, so it is filled in place
    // and nothing is allocated for it.
    CORBA::ULong DbBindToFieldEx(CORBA::ULong handle,
                                 const KTI::KTIdbdll::DbFieldBindingInfo_TYPE& fieldBindingInfo,
                                 KTI::KTIdbdll::DbBindingHandle_TYPE& bindingHandle,
                                 KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbReadNRecords(CORBA::ULong handle, CORBA::ULong number1,
                                KTI::KTIdbdll::SeqRowData_out rows, CORBA::ULong& number3,
                                CORBA::Boolean& flag4,
                                KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    // Differs from DbReadNRecords in the type of the returned sequence only; the other parameters
    // are the same and in the same order.
    CORBA::ULong DbReadNRecordValues(CORBA::ULong handle, CORBA::ULong number1,
                                     KTI::KTIdbdll::SeqDbValues_out values, CORBA::ULong& number3,
                                     CORBA::Boolean& flag4,
                                     KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    // This SeqOctet is the one of KTIdbdll, a different C++ type from the KTIovlov sequence that
    // the ovlov operations use.
    CORBA::ULong ReadLOB(CORBA::ULong handle, CORBA::ULong number1, CORBA::ULong number2,
                         CORBA::Short number3, KTI::KTIdbdll::SeqOctet_out lobData,
                         KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbGetServerFunctionInfo(
        CORBA::ULong handle, CORBA::ULong number1,
        KTI::KTIdbdll::DbServerFunctionSupportInfo_TYPE_out serverFunctionSupportInfo,
        KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    // fieldInfo is passed both ways: it holds the client's value on entry and goes back as it
    // stands, so leaving it alone is a valid answer and, unlike for an _out parameter, nothing has
    // to be allocated.
    CORBA::ULong DbParseExpressionOnServer(CORBA::ULong handle,
                                           KTI::KTIdbdll::DbFieldInfo_TYPE& fieldInfo,
                                           CORBA::ULong number2,
                                           const KTI::KTIdbdll::SeqDbTableInfos& tableInfos,
                                           KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    // text2 to text5 are read-only inputs; text6 is the output, in spite of the like name, and
    // follows the WString_out rule of DbFetchDatabaseType.
    CORBA::ULong DbHandleUIPropertyRequest(CORBA::ULong handle, CORBA::ULong number1,
                                           const CORBA::WChar* text2, const CORBA::WChar* text3,
                                           const CORBA::WChar* text4, const CORBA::WChar* text5,
                                           CORBA::WString_out text6,
                                           KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;
    CORBA::ULong DbBuildFullyQualifiedTableName(CORBA::ULong handle, const CORBA::WChar* text1,
                                                const CORBA::WChar* text2,
                                                const CORBA::WChar* text3,
                                                CORBA::WString_out fullyQualifiedName,
                                                KTI::KTIdbdll::DbErrorInfo_TYPE_out err) override;

private:
    // Nested, so that it can reach private members such as m_activeCalls and m_lastCall, and only
    // declared, so that its definition stays out of the header.
    class CallScope;

    // Holds the reply back until shutdownServer was called, or for a minute at most.
    void hang(const std::string& what);
    // Records the call, applies exit-at, hang-at, crash, hang and delay, and gives the rule
    // to answer with.
    Rule enter(const char* operation, std::optional<std::int32_t> session,
               const std::string& arguments, bool servantCall);
    // err is a pointer because DbMatchLogonInfo and DbFreeTableInfo have no error result to pass;
    // null stands for that case and has to be tested before use.
    CORBA::ULong notImplemented(const char* operation, KTI::KTIdbdll::DbErrorInfo_TYPE_out* err);

    // Borrowed, like m_log and m_lists: the class declares no destructor and frees none of them,
    // so all three must outlive the servant and any call still running in it.
    Script& m_script;
    CallLog& m_log;
    // Null in script mode, so it has to be tested before each use.
    RealLists* m_lists;
    // Atomic, so calls that enter together do not lose a count. A call that needs its own number
    // must take it from the increment itself; a separate load afterwards could already see the
    // next call's.
    std::atomic<std::uint64_t> m_calls{0};
    // Kept apart from m_calls because enter is told through servantCall which kind of call it has,
    // so the two counts can differ.
    std::atomic<std::uint64_t> m_servantCalls{0};
    // Starts at 1, so the first handle differs from 0, and has the width and sign of CORBA::Long.
    // Taking and raising it in one atomic step keeps two callers from getting the same handle.
    std::atomic<std::int32_t> m_nextHandle{1};

    // Mutable, so that the const idleTime can lock it. It must not stay locked while a call sleeps
    // or hangs, except through a condition wait, which releases it; otherwise shutdownServer could
    // not get in to end the hang.
    mutable std::mutex m_mutex;
    // Waits have to test m_shutdown under m_mutex as well, since a condition variable can wake
    // without a signal and does not remember one sent earlier.
    std::condition_variable m_shutdownSignal;
    // A lasting state and not an event: a thread that begins to wait after shutdownServer finds it
    // true and returns at once.
    bool m_shutdown = false;
    // A count, not a flag, because calls overlap: with two running, the end of the first takes it
    // from 2 to 1 and the servant is still busy. Idle time counts only from 0.
    int m_activeCalls = 0;
    // A default-constructed time_point is the clock's epoch, so before this is set the idle time
    // would come out as the clock's whole running time.
    std::chrono::steady_clock::time_point m_lastCall;
};

}  // namespace standin
