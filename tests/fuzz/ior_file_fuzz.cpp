// The launcher's IOR file reader over arbitrary files: the file opened and read as the
// launcher reads it, and its text turned into an object reference by the client ORB of the
// process, as the launcher does before it contacts the server (no call goes out).
#include "javaserver.h"
#include "javaserver_launch.h"
#include "module_fuzz_support.h"
#include "orb/orb.h"
#include "win32/crt.h"

namespace {

CORBA::ORB_ptr g_orb = CORBA::ORB::_nil();

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::registryFolder();
    int argc = 0;
    g_orb = orb::CORBA_ORB_init(argc, nullptr, "", "4.2");
    if (CORBA::is_nil(g_orb)) fuzzsupport::fail("no ORB");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = fuzzsupport::runFolder() / "4242.IOR";
    fuzzsupport::writeFile(file, data, size);
    const int fd = javaserver::openIorFile(SWCharString::fromUtf8(file.string()));
    if (fd < 0) fuzzsupport::fail("cannot open the IOR file");
    char text[javaserver::kIorBufferSize] = {};
    const long length = javaserver::readIorText(fd, text);
    _close(fd);
    if (length < 0) return 0;
    if (static_cast<std::size_t>(length) != size) fuzzsupport::finding("the file was read short");
    CORBA::Object_var object = javaserver::referenceOfText(g_orb, text);
    if (!CORBA::is_nil(object)) {
        CORBA::String_var again = g_orb->object_to_string(object);
        (void)again;
    }
    return 0;
}
