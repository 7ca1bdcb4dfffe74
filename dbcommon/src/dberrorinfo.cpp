#include "dbcommon/dberrorinfo.h"

#include <new>

#include "dbassert.h"
#include "dbcommon/dbdllcommon.h"
#include "dbcommon/dbstrings.h"
#include "ovlov/resdllmgr.h"
#include "win32/wchar16.h"

namespace {

constexpr const char* kSourceFile = "dberrorinfo.cpp";

// Copies the rest of a chain below target, one report at a time, so that a long chain cannot
// exhaust the stack. A report that cannot be allocated ends the copy there.
void copyChildren(DbErrorInfo* target, const DbErrorInfo* source) {
    for (const DbErrorInfo* from = source; from != nullptr; from = from->childError) {
        target->errCode = from->errCode;
        target->nativeCode = from->nativeCode;
        target->errmsg = duplicateWide(from->errmsg);
        if (from->childError == nullptr) break;
        target->childError = new (std::nothrow) DbErrorInfo();
        if (target->childError == nullptr) break;
        target = target->childError;
    }
}

// Destroys a chain one report at a time.
void destroyChain(DbErrorInfo* chain) {
    while (chain != nullptr) {
        DbErrorInfo* next = chain->childError;
        chain->childError = nullptr;
        delete chain;
        chain = next;
    }
}

}  // namespace

DbErrorInfo::DbErrorInfo(std::uint32_t code, const WCHAR* message)
    : errCode(code), errmsg(duplicateWide(message)) {}

DbErrorInfo::DbErrorInfo(std::uint32_t code, const char* message)
    : errCode(code), errmsg(duplicateAnsiAsWide(message)) {}

DbErrorInfo::DbErrorInfo(std::uint32_t code, const char* message, std::vector<UINT> codePages)
    : errCode(code) {
    if (codePages.empty()) {
        errmsg = duplicateAnsiAsWide(message);
        return;
    }
    for (const UINT codePage : codePages) {
        errmsg = ansiToWideWithCodePage(message, codePage);
        if (errmsg != nullptr) break;
    }
}

DbErrorInfo::DbErrorInfo(const DbErrorInfo* source) {
    if (source != nullptr) copyChildren(this, source);
}

DbErrorInfo::~DbErrorInfo() {
    delete[] errmsg;
    destroyChain(childError);
}

void DbErrorInfo::set(std::uint32_t code, const WCHAR* message, const DbErrorInfo* nested) {
    // Both copies are made before anything is freed: message and nested may belong to this
    // very chain.
    WCHAR* newMessage = duplicateWide(message);
    DbErrorInfo* newChild = nested != nullptr ? new (std::nothrow) DbErrorInfo(nested) : nullptr;
    errCode = code;
    delete[] errmsg;
    errmsg = newMessage;
    destroyChain(childError);
    childError = newChild;
}

DbErrorInfo* DbErrorInfo::last() {
    DbErrorInfo* report = this;
    while (report->childError != nullptr) report = report->childError;
    return report;
}

const DbErrorInfo* DbErrorInfo::last() const {
    return const_cast<DbErrorInfo*>(this)->last();
}

bool errorInfosEqual(const DbErrorInfo* a, const DbErrorInfo* b) {
    for (; a != nullptr && b != nullptr; a = a->childError, b = b->childError) {
        if (a->errCode != b->errCode || a->nativeCode != b->nativeCode) return false;
        if (a->errmsg == nullptr || b->errmsg == nullptr) {
            if (a->errmsg != b->errmsg) return false;
        } else if (wcscmp(a->errmsg, b->errmsg) != 0) {
            return false;
        }
    }
    return a == nullptr && b == nullptr;
}

std::uint32_t setErrorInfo(std::uint32_t code, unsigned stringId, const SWCharString& localeName,
                           const DbErrorInfo* nested, DbErrorInfo** ppErrorInfo) {
    DB_ASSERT(ppErrorInfo != nullptr, "ppErrorInfo != NULL");
    if (ppErrorInfo == nullptr) return kDbInvalidArgument;
    auto* report = new (std::nothrow) DbErrorInfo();
    if (report == nullptr) return kDbNoMemory;
    SWCharString message;
    if (g_resDllManager != nullptr)
        g_resDllManager->GetStringForLocaleName(message, stringId, localeName);
    // The nested report is copied before the old chain goes: it may be part of it.
    report->set(code, message.c_str(), nested);
    destroyChain(*ppErrorInfo);
    *ppErrorInfo = report;
    return code;
}
