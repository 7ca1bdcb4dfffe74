// For tests that use the report engine's server as a host does: registered with the report
// model's server and the persistence services in the running test's registry.
#pragma once

#include "reportengine/reportengine.h"
#include "reportmodel_test_server.h"

namespace reportenginetest {

inline HRESULT registerServers() {
    const HRESULT hr = reportmodeltest::registerServers();
    return FAILED(hr) ? hr : msxmltest::registerServer(OVLOV_REPORTENGINE_SERVER);
}

using reportmodeltest::create;

}  // namespace reportenginetest
