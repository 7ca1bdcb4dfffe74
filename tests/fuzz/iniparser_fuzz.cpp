// The INI parser over arbitrary files, and every typed lookup of what it read.
#include "iniparser.h"
#include "module_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::registryFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = fuzzsupport::runFolder() / "settings.ini";
    fuzzsupport::writeFile(file, data, size);
    IniParser parser(SWCharString::fromUtf8(file.string()));
    parser.load();
    // A section that was read is found again by its name (the keys before any section make
    // one without a name), and each of its keys keeps a value.
    for (int s = 0; s < 64; ++s) {
        const SWCharString section = parser.getSectionName(s);
        if (section.isEmpty() && parser.findSection(section) != s) break;  // past the last
        const int found = parser.findSection(section);
        if (found < 0 || found > s) fuzzsupport::finding("a section is not found by its name");
        const int keys = parser.getKeyCount(s);
        for (int k = 0; k < keys && k < 64; ++k) {
            const SWCharString value = parser.getValueAt(s, k, u"");
            if (value.isEmpty()) fuzzsupport::finding("a key was kept without its value");
        }
        parser.getInt(section, u"key", 7);
        parser.getReal(section, u"key", 0.5);
        parser.getBool(section, u"key", true);
        parser.getString(section, u"key", u"none");
    }
    return 0;
}
