// The memory stream class: an IStream over growable memory, for the serializer's bytes.
#pragma once

#include "atl/atlcom.h"
#include "xmlserial/xmlserial.h"

namespace xmlserial {

class ATL_NO_VTABLE CMemoryStream : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                                    public ATL::CComCoClass<CMemoryStream, &CLSID_MemoryStream>,
                                    public IStream {
public:
    DECLARE_NOT_AGGREGATABLE(CMemoryStream)
    static HRESULT UpdateRegistry(BOOL bRegister);

    BEGIN_COM_MAP(CMemoryStream)
    COM_INTERFACE_ENTRY(IStream)
    COM_INTERFACE_ENTRY(ISequentialStream)
    END_COM_MAP()

    HRESULT FinalConstruct() { return CreateStreamOnHGlobal(nullptr, TRUE, &m_inner); }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        return m_inner->Read(pv, cb, pcbRead);
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        return m_inner->Write(pv, cb, pcbWritten);
    }
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
        return m_inner->Seek(dlibMove, dwOrigin, plibNewPosition);
    }
    HRESULT SetSize(ULARGE_INTEGER libNewSize) override { return m_inner->SetSize(libNewSize); }
    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                   ULARGE_INTEGER* pcbWritten) override {
        return m_inner->CopyTo(pstm, cb, pcbRead, pcbWritten);
    }
    HRESULT Commit(DWORD grfCommitFlags) override { return m_inner->Commit(grfCommitFlags); }
    HRESULT Revert() override { return m_inner->Revert(); }
    HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override {
        return m_inner->LockRegion(libOffset, cb, dwLockType);
    }
    HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override {
        return m_inner->UnlockRegion(libOffset, cb, dwLockType);
    }
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
        return m_inner->Stat(pstatstg, grfStatFlag);
    }
    // A clone shares the memory and has a position of its own.
    HRESULT Clone(IStream** ppstm) override { return m_inner->Clone(ppstm); }

private:
    CComPtr<IStream> m_inner;
};

}  // namespace xmlserial
