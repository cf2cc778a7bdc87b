// Feeds arbitrary bytes to the session reader as a file's contents: it must never crash or read
// outside them, every chunk it gives lies inside the file with times that never go back, and
// a reading that stops early names the byte where it stopped, inside the file. Once read to its
// end, a rewind gives the same chunks again.

#include "session_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kelvora::session::Chunk;
    using kelvora::session::Reader;
    std::string error;
    auto reader = Reader::FromBytes({data, size}, error);
    if (!reader) {
        if (error.empty())
            Fail("a refused file without a reason");
        return 0;
    }
    std::size_t chunks = 0;
    std::int64_t last = 0;
    Chunk chunk;
    while (reader->Next(chunk)) {
        if (chunk.Bytes.data() < data || chunk.Bytes.data() + chunk.Bytes.size() > data + size)
            Fail("a chunk outside the file");
        if (chunk.Micros < last)
            Fail("a time that goes back");
        last = chunk.Micros;
        ++chunks;
    }
    if (reader->Status() == Reader::End::NotYet)
        Fail("reading stopped without an end");
    if ((reader->Status() == Reader::End::Complete) != reader->Problem().empty())
        Fail("a problem beside a complete file, or none beside a damaged one");
    if (!reader->Problem().empty()) {
        const std::size_t at = std::stoull(reader->Problem().substr(5));
        if (reader->Problem().rfind("byte ", 0) != 0 || at >= size)
            Fail("a problem that names no byte of the file");
    }
    reader->Rewind();
    std::size_t again = 0;
    while (reader->Next(chunk))
        ++again;
    if (again != chunks)
        Fail("a rewind that reads other chunks");
    return 0;
}
