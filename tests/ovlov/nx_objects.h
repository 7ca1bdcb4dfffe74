// Small helpers of the value tests: platform objects by class id, the HRESULT a raised
// routine ends with, and a text in the logger's one-line records.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "atl/comptr.h"
#include "com/objbase.h"
#include "ovlov/com_error.h"

namespace nxobjects {

template <class T>
ATL::CComPtr<T> make(REFCLSID clsid) {
    ATL::CComPtr<T> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(T),
                               reinterpret_cast<void**>(&object)),
              S_OK);
    return object;
}

template <class Body>
HRESULT raised(Body&& body) {
    try {
        body();
        return S_OK;
    } catch (const _com_error& e) {
        return e.Error();
    }
}

// The logger writes one line per record: line feeds in a text become blanks.
inline bool logged(const std::string& log, std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return log.find(text) != std::string::npos;
}

}  // namespace nxobjects
