// The module's interfaces outside its type library, for hosts that drive the Java server
// and its servant sessions directly.
#pragma once

#include "typelib/tov.h"

OVLOV_INTERFACE_ID(ILOVReport, 0x6BCCC093, 0x9D6C, 0x49B5, 0x85, 0x7F, 0xB5, 0xE0, 0x01, 0x15, 0xB4,
                   0x60);
OVLOV_INTERFACE_ID(IReportData, 0x0E120CBB, 0xE186, 0x4F91, 0xA9, 0x36, 0x3D, 0xAE, 0x74, 0x01,
                   0x56, 0x7B);
OVLOV_INTERFACE_ID(IJavaServer, 0x325740DF, 0xEFE2, 0x4E54, 0xAB, 0x9B, 0x06, 0x5C, 0xC8, 0x9D,
                   0x45, 0xA8);

// Opens a servant session for a report instance, in place of the data source's own.
struct ILOVReport : public IUnknown {
    virtual HRESULT CreateDocument(BSTR enterpriseToken, BSTR reportInstanceCuid) = 0;

protected:
    ~ILOVReport() = default;
};

// The values of one field along one group path, as a filled record store.
struct IReportData : public IUnknown {
    virtual HRESULT GetReportData(BSTR enterpriseToken, BSTR reportInstanceCuid, BSTR groupPath,
                                  BSTR fieldName, ITOVRecordStore** recordStore) = 0;

protected:
    ~IReportData() = default;
};

struct IJavaServer : public IUnknown {
    virtual HRESULT StartUp() = 0;
    virtual HRESULT ShutDown() = 0;

protected:
    ~IJavaServer() = default;
};
