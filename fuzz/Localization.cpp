// Localisation table reader: any bytes load without fault, every entry held reads within the
// text block, and what was read writes out and loads back into the same entries.
#include "foundation/MemoryStream.h"
#include "foundation/StreamReader.h"
#include "frontend/LocalizationTable.h"
#include "tools/LocalizationFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool Load(LocalizationTable& table, const uint8_t* data, size_t size)
{
    auto* stream = new MemoryStream;
    stream->Attach(data, uint32_t(size));
    StreamReader reader(stream, false);
    return table.LoadFrom(reader);
}

// The entries the table holds, with each text's parts joined again.
LocalizationSource Held(const LocalizationTable& table)
{
    LocalizationSource source;
    source.language = table.LanguageName();
    for (uint32_t n = 0; n < table.Count() && table.Entry(n).text; n++) {
        const LocalizedText& entry = table.Entry(n);
        LocalizationEntry held{entry.x, entry.y, entry.width, entry.height, {}};
        for (int32_t i = 0; i < entry.PartCount(); i++) {
            if (i > 0)
                held.text += u"\r\n\r\n";
            held.text += entry.Part(i);
        }
        if (std::u16string(table.Text(n)) != entry.Part(0))
            abort();
        source.entries.push_back(std::move(held));
    }
    return source;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    LocalizationTable table;
    if (!Load(table, data, size))
        return 0;
    LocalizationSource held = Held(table);
    std::vector<uint8_t> written = BuildLocalizationFile(held);
    LocalizationTable again;
    if (!Load(again, written.data(), written.size()))
        abort();
    LocalizationSource back = Held(again);
    if (back.language != held.language || back.entries.size() != held.entries.size())
        abort();
    for (size_t i = 0; i < held.entries.size(); i++) {
        const LocalizationEntry& a = held.entries[i];
        const LocalizationEntry& b = back.entries[i];
        if (a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height || a.text != b.text)
            abort();
    }
    return 0;
}
