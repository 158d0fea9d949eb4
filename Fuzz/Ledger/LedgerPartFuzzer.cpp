// Any bytes as a ledger part: every byte must end up in a record, a kept malformed line or the
// torn text moved to the side file (line feeds aside); a second load must find the part as the
// first one left it; and a line read in place must be the record the JSON reader finds.

#include "TarnwickProtocol/Ledger/CanonicalRecordLine.h"
#include "TarnwickProtocol/Ledger/LedgerChainStore.h"
#include "TarnwickProtocol/Ledger/LedgerPartReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fault(const char *what) {
    std::fprintf(stderr, "ledger part reader: %s\n", what);
    std::abort();
}

void require(bool condition, const char *what) {
    if (!condition)
        fault(what);
}

std::optional<LedgerChainEntry> throughJSON(std::string_view line) {
    auto value = JSONValue::parseBytes(line);
    if (!value)
        return std::nullopt;
    auto entry = LedgerChainEntry::fromJSON(*value);
    return entry ? std::optional(*entry) : std::nullopt;
}

// One folder for the whole run, removed when the run ends.
char folderName[4096];

void removeFolder() {
    std::error_code ignored;
    fs::remove_all(folderName, ignored);
}

const fs::path &folder() {
    static const fs::path path = [] {
        const std::string pattern =
            (fs::temp_directory_path() / "fuzz_ledger_part_XXXXXX").string();
        if (pattern.size() >= sizeof folderName)
            fault("temporary folder name too long");
        pattern.copy(folderName, pattern.size());
        if (!::mkdtemp(folderName))
            fault("no temporary folder");
        std::atexit(removeFolder);
        return fs::path(folderName);
    }();
    return path;
}

std::optional<std::string> contents(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const ledgerstore::PartText text(bytes);

    // The lines, the line feeds between them and the torn tail cover the bytes exactly.
    std::vector<LedgerChainEntry> records;
    std::int64_t malformed = 0;
    std::size_t covered = 0;
    text.forEachLine([&](std::string_view line, std::size_t offset) {
        require(!line.empty() && line.find('\n') == std::string_view::npos, "a line holds a break");
        require(offset >= covered, "lines overlap");
        for (std::size_t i = covered; i < offset; ++i)
            require(bytes[i] == '\n', "bytes between lines that are not line feeds");
        covered = offset + line.size();

        const auto inPlace = ledgerstore::CanonicalRecordLine::read(line);
        const auto json = throughJSON(line);
        if (inPlace) {
            require(json.has_value(), "read in place, refused by the JSON reader");
            require(inPlace->entry() == *json, "read in place as another record");
            require(json->canonicalJSON() == line, "read in place but not canonical");
            require(inPlace->hashHolds() == (json->hash == json->computeHash()),
                    "the hash check differs");
        }
        require(ledgerstore::decodeLine(line) == json, "decoded differently");
        if (json)
            records.push_back(*json);
        else
            ++malformed;
    });
    for (std::size_t i = covered; i < text.tornOffset(); ++i)
        require(bytes[i] == '\n', "bytes before the torn tail that are not line feeds");
    require(text.tornText().find('\n') == std::string_view::npos, "the torn tail holds a break");

    // Loading moves the torn tail, and only it, to the side file, and keeps everything else.
    const fs::path &dir = folder();
    const std::string name = "ledger-2025-03-p01.jsonl";
    std::error_code ignored;
    fs::remove(dir / name, ignored);
    fs::remove(dir / (name + ".torn"), ignored);
    {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    const LoadedChainFiles loaded = LedgerChainStore::load(dir);
    require(loaded.entries == records, "load found other records");
    require(loaded.malformedLines == malformed, "load counted other malformed lines");
    require(loaded.tornLines == (text.torn() ? 1 : 0), "load counted another torn tail");
    require(contents(dir / name) == bytes.substr(0, text.tornOffset()), "the part lost bytes");
    const auto side = contents(dir / (name + ".torn"));
    if (text.torn())
        require(side == std::string(text.tornText()) + "\n", "the side file lost torn text");
    else
        require(!side, "a side file without a torn tail");

    const LoadedChainFiles again = LedgerChainStore::load(dir);
    require(again.entries == records && again.malformedLines == malformed && again.tornLines == 0,
            "a second load read the repaired part differently");
    require(contents(dir / name) == bytes.substr(0, text.tornOffset()),
            "a second load changed the part");
    return 0;
}
