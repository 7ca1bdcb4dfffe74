// The in-process server of the DOM document classes. Every class makes the same document;
// the classes differ only in the class id and ProgID that hosts ask for.
#include "atl/atlcom.h"
#include "dom_factory.h"
#include "msxml/msxml.h"

namespace {

constexpr UINT IDR_DOCUMENT = 101;
constexpr UINT IDR_DOCUMENT_VERSION_INDEPENDENT = 102;

struct DocumentClassInfo {
    const CLSID* clsid;
    const OLECHAR* progId;
    const OLECHAR* description;
    const OLECHAR* currentVersion;  // null for a version-dependent class
};

const DocumentClassInfo kClasses[] = {
    {&CLSID_DOMDocument40, msxml::kProgIdDOMDocument40, u"XML DOM Document 4.0", nullptr},
    {&CLSID_DOMDocument30, msxml::kProgIdDOMDocument30, u"XML DOM Document 3.0", nullptr},
    {&CLSID_DOMDocument26, msxml::kProgIdDOMDocument26, u"XML DOM Document 2.6", nullptr},
    {&CLSID_DOMDocument, msxml::kProgIdDOMDocument, u"XML DOM Document",
     msxml::kProgIdDOMDocument30},
    {&CLSID_FreeThreadedDOMDocument40, msxml::kProgIdFreeThreadedDOMDocument40,
     u"Free Threaded XML DOM Document 4.0", nullptr},
    {&CLSID_FreeThreadedDOMDocument30, msxml::kProgIdFreeThreadedDOMDocument30,
     u"Free Threaded XML DOM Document 3.0", nullptr},
    {&CLSID_FreeThreadedDOMDocument26, msxml::kProgIdFreeThreadedDOMDocument26,
     u"Free Threaded XML DOM Document 2.6", nullptr},
    {&CLSID_FreeThreadedDOMDocument, msxml::kProgIdFreeThreadedDOMDocument,
     u"Free Threaded XML DOM Document", msxml::kProgIdFreeThreadedDOMDocument30},
};

// What the object map needs of a class.
template <int Index>
struct DocumentClass {
    typedef ATL::CComCreator<ATL::CComObjectCached<ATL::CComClassFactory>>
        _ClassFactoryCreatorClass;
    struct _CreatorClass {
        static HRESULT CreateInstance(void* outer, REFIID riid, LPVOID* ppv) {
            return msxml::createDocument(static_cast<IUnknown*>(outer), riid, ppv);
        }
    };

    static HRESULT UpdateRegistry(BOOL bRegister) {
        const DocumentClassInfo& info = kClasses[Index];
        OLECHAR clsid[40];
        if (StringFromGUID2(*info.clsid, clsid, 40) == 0) return E_OUTOFMEMORY;
        ATL::_ATL_REGMAP_ENTRY map[] = {{u"ClassUUID", clsid},
                                        {u"ProgID", info.progId},
                                        {u"Description", info.description},
                                        {u"CurVer", info.currentVersion},
                                        {nullptr, nullptr}};
        if (info.currentVersion == nullptr) map[3] = {nullptr, nullptr};
        return ATL::_pAtlModule->UpdateRegistryFromResource(
            info.currentVersion ? IDR_DOCUMENT_VERSION_INDEPENDENT : IDR_DOCUMENT, bRegister, map);
    }
    static LPCOLESTR GetObjectDescription() { return nullptr; }
    static const ATL::_ATL_CATMAP_ENTRY* GetCategoryMap() { return nullptr; }
    static void ObjectMain(bool) {}
};

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_DOMDocument40, DocumentClass<0>)
OBJECT_ENTRY(CLSID_DOMDocument30, DocumentClass<1>)
OBJECT_ENTRY(CLSID_DOMDocument26, DocumentClass<2>)
OBJECT_ENTRY(CLSID_DOMDocument, DocumentClass<3>)
OBJECT_ENTRY(CLSID_FreeThreadedDOMDocument40, DocumentClass<4>)
OBJECT_ENTRY(CLSID_FreeThreadedDOMDocument30, DocumentClass<5>)
OBJECT_ENTRY(CLSID_FreeThreadedDOMDocument26, DocumentClass<6>)
OBJECT_ENTRY(CLSID_FreeThreadedDOMDocument, DocumentClass<7>)
END_OBJECT_MAP()

}  // namespace

OVLOV_SERVER_MODULE_ENTRY_POINTS(_Module, ObjectMap)
