// The error report of the database-driver layer: a chain of nested reports, each with a code,
// a message and a native code.
#pragma once

#include <cstdint>
#include <vector>

#include "vevid/swcharstring.h"
#include "win32/types.h"

struct DbErrorInfo {
    DbErrorInfo* childError = nullptr;  // owned: the rest of the chain
    std::uint32_t errCode = 0;
    WCHAR* errmsg = nullptr;  // owned, may be null
    std::uint32_t nativeCode = 0;

    DbErrorInfo() = default;
    DbErrorInfo(std::uint32_t code, const WCHAR* message);
    // The message in the ANSI code page.
    DbErrorInfo(std::uint32_t code, const char* message);
    // The message in the first code page of the list that converts it; the ANSI code page
    // when the list is empty.
    DbErrorInfo(std::uint32_t code, const char* message, std::vector<UINT> codePages);
    // A deep copy of a chain; null gives an empty report.
    explicit DbErrorInfo(const DbErrorInfo* source);
    ~DbErrorInfo();
    DbErrorInfo(const DbErrorInfo&) = delete;
    DbErrorInfo& operator=(const DbErrorInfo&) = delete;

    // New code, a copy of the message (null: none) and a deep copy of the nested chain (null:
    // none); nativeCode stays. nested may be this report or part of its own chain.
    void set(std::uint32_t code, const WCHAR* message, const DbErrorInfo* nested);
    // The innermost report of the chain.
    DbErrorInfo* last();
    const DbErrorInfo* last() const;
};

// Record by record: code, message (both null or the same code units) and native code, to the
// same depth. Two null chains are equal.
bool errorInfosEqual(const DbErrorInfo* a, const DbErrorInfo* b);

// Replaces *ppErrorInfo by a new report of the code with the module's localized text of the
// string id in the locale (an RFC 1766 name; empty means 1033) and a copy of nested, which may
// lie inside the chain being replaced. The code, kDbNoMemory, or kDbInvalidArgument for a null
// ppErrorInfo.
std::uint32_t setErrorInfo(std::uint32_t code, unsigned stringId, const SWCharString& localeName,
                           const DbErrorInfo* nested, DbErrorInfo** ppErrorInfo);
