#include "orb/failure.h"

#include <string>

namespace orb {

bool isCommunicationFailure(const CORBA::Exception& e) {
    return CORBA::COMM_FAILURE::_downcast(&e) || CORBA::TRANSIENT::_downcast(&e) ||
           CORBA::TIMEOUT::_downcast(&e);
}

vevid::SWCharString reasonText(const CORBA::Exception& e) {
    std::string text = e._name() ? e._name() : "CORBA exception";
    if (const CORBA::SystemException* system = CORBA::SystemException::_downcast(&e)) {
        const char* minor = system->NP_minorString();
        text += " (";
        text += minor ? std::string(minor) : "minor " + std::to_string(system->minor());
        switch (system->completed()) {
            case CORBA::COMPLETED_YES:
                text += ", completed YES)";
                break;
            case CORBA::COMPLETED_NO:
                text += ", completed NO)";
                break;
            default:
                text += ", completed MAYBE)";
                break;
        }
    }
    return vevid::SWCharString::fromUtf8(text);
}

}  // namespace orb
