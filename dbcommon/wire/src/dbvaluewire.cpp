#include "dbcommon/dbvaluewire.h"

#include <cstring>

#include "dbcommon/dbconvert.h"
#include "dbcommon/dbtypes.h"
#include "dbdll_defaults.h"
#include "orb/wide_text.h"

namespace {

namespace wire = KTI::KTIdbdll;

template <class T>
T load(const void* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// The last code of the interface's enumeration of value types; the layer's own codes above
// it cannot be sent.
constexpr unsigned kLastWireType = unknownValue;

void putEmptyText(CORBA::Any& any) {
    any <<= orb::toWString(u"").in();
}

}  // namespace

unsigned copyDbValueToWire(wire::DbValue& destination, const DbValue* source) {
    if (source == nullptr || source->value == nullptr) {
        wire::setDefaultDbValue(destination);
        return kDbSuccess;
    }
    // Only a single value holds a value buffer; the other kinds point to records that the
    // interface carries elsewhere.
    if (source->valueKind != DbSingleValueKind || source->dataType > kLastWireType) {
        wire::setDefaultDbValue(destination);
        return kDbNotSupported;
    }
    destination.valueKind = wire::DbSingleValueKind;
    destination.dataType = static_cast<wire::DbValueType>(source->dataType);
    const void* data = source->value;
    CORBA::Any& any = destination.value;
    switch (source->dataType) {
        case int8sValue:
            any <<= static_cast<CORBA::Short>(load<std::int8_t>(data));
            break;
        case int8uValue:
            any <<= CORBA::Any::from_octet(load<std::uint8_t>(data));
            break;
        case int16sValue:
            any <<= load<CORBA::Short>(data);
            break;
        case int16uValue:
            any <<= load<CORBA::UShort>(data);
            break;
        case int32sValue:
            any <<= load<CORBA::Long>(data);
            break;
        case int32uValue:
            any <<= load<CORBA::ULong>(data);
            break;
        case numberValue:
            any <<= load<CORBA::Double>(data);
            break;
        case booleanValue:
            // A 16-bit boolean: any set bit is true.
            any <<= CORBA::Any::from_boolean(load<DbBool>(data) != 0);
            break;
        case dateValue:
        case timeValue:
        case datetimeValue:
            any <<= load<DbDateTimeValue>(data).toVariantDate();
            break;
        case stringValue:
            any <<= orb::toWString(static_cast<const char16_t*>(data)).in();
            break;
        case decimalValue: {
            // The exact amount as text; a double would round it.
            SWCharString text;
            if (!decimalToText(load<DbDecimalValue>(data).decimal, text)) text.clear();
            any <<= orb::toWString(text.c_str()).in();
            break;
        }
        case int64sValue:
            any <<= load<CORBA::LongLong>(data);
            break;
        case int64uValue:
            any <<= load<CORBA::ULongLong>(data);
            break;
        default:
            // Currency, memos, blobs and the pointer types travel as an empty text.
            putEmptyText(any);
            break;
    }
    return kDbSuccess;
}
