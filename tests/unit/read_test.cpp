// Reading the file: failures with their errno, anything but a regular file refused
// without blocking, and the reader streamed in pieces of any size, stopping at line 86
// without holding long lines.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "config/config_file.h"
#include "ending/program_exit.h"
#include "settings/config_reader.h"
#include "settings/config_writer.h"
#include "storage/file_as_read.h"
#include "support/config_fixture.h"
#include "support/harness.h"
#include "support/storage_files.h"

namespace doduv::test {
namespace {

class Reading : public StorageScratch {};

// Hands out a file in pieces of a given size, then (when endless) a thousand pieces
// of junk, and counts what it handed out.
class PieceSource : public ByteSource {
   public:
    PieceSource(std::string bytes, size_t piece, bool endless = false)
        : bytes_(std::move(bytes)), piece_(piece), endless_(endless) {}
    std::string_view next() override {
        ++pieces;
        if (pos_ < bytes_.size()) {
            const std::string_view out = std::string_view(bytes_).substr(pos_, piece_);
            pos_ += out.size();
            return out;
        }
        junk_.assign(piece_, 'J');
        return endless_ && pieces < 1000 ? std::string_view(junk_) : std::string_view();
    }
    void consumed(std::string_view bytes) override { taken.add(bytes); }
    int pieces = 0;
    BytesRead taken;  // what the reader handed back as consumed

   private:
    std::string bytes_, junk_;
    size_t piece_, pos_ = 0;
    bool endless_;
};

TEST_F(Reading, FailedReadsEndWithTheirErrno) {
    for (const FailingFiles::Fault& fault : {FailingFiles::Fault{"open", EACCES}, {"read", EIO}, {"close", EIO}}) {
        SCOPED_TRACE(fault.op);
        TempDir dir;
        TempDir::write(dir.file("VX.CFG"), newFileConfig());
        TestProgram t;
        FailingFiles files({fault});
        const ProgramExit e = stopOf([&] { load(t, files); });
        EXPECT_EQ(e.code, fault.err);
        EXPECT_EQ(e.message, "doduv: VX.CFG: cannot " + std::string(fault.op) + " it: " + errorTail(fault.err));
        EXPECT_EQ(TempDir::read(dir.file("VX.CFG")), newFileConfig());
    }
}

TEST_F(Reading, FifoSwappedInAfterTheSearchIsRefusedWithoutBlocking) {
    TempDir dir;
    TempDir::write(dir.file("VX.CFG"), newFileConfig());
    FailingFiles files;
    files.before = [&](const std::string& op) {
        if (op != "open" || !std::filesystem::is_regular_file("VX.CFG")) return;
        unlink("VX.CFG");
        mkfifo("VX.CFG", 0644);
    };
    TestProgram t;
    const ProgramExit e = stopOf([&] { load(t, files); });
    EXPECT_EQ(e.code, EINVAL);
    EXPECT_EQ(e.message, "doduv: VX.CFG: cannot read it: it is a FIFO, not a regular file (error 22)");
}

TEST_F(Reading, ReadingInPiecesGivesTheSameRecordAndStopsAtLine86) {
    const auto d = defaultLines();
    const std::string files[] = {
        fileOf(withLine(withLine(d, 4, "  \t12 words"), 27, "LONGER THAN FIVE")),
        fileOf(withLine(withLine(d, 10, ""), 30, "$1f")),  // an empty character line swallows the next
        fileOf(withLine(d, 29,
                        "AB\x1A"
                        "CD")),
        fileOf(std::vector<std::string>(d.begin(), d.begin() + 20)),
        fileOf(withLine(d, 86, "31")) + "beyond line 86",
        fileOf(withLine(d, 28, std::string(100, ' ') + "7")),
    };
    for (const std::string& bytes : files) {
        const Settings whole = parseConfig(bytes, "VX.CFG");
        for (size_t piece : {1u, 2u, 3u, 7u, 64u, 4096u}) {
            SCOPED_TRACE(std::to_string(piece) + "-byte pieces of a " + std::to_string(bytes.size()) + "-byte file");
            PieceSource source(bytes, piece);
            EXPECT_EQ(parseConfig(source, "VX.CFG"), whole);
        }
    }

    // Nothing after line 86 is asked for, however much follows.
    const std::string file = fileOf(withLine(d, 86, "31"));
    for (size_t piece : {1u, 5u, 100u}) {
        PieceSource source(file, piece, true);
        BytesRead expected;
        expected.add(file);
        EXPECT_EQ(parseConfig(source, "VX.CFG").entry(30).color, 31);
        EXPECT_EQ(source.taken, expected);
        EXPECT_LE(source.pieces, int((file.size() + piece - 1) / piece) + 1);
    }

    // A malformed number found in pieces names its line as a whole read does.
    PieceSource source(fileOf(withLine(withLine(d, 3, ""), 40, "x")), 3);
    const ProgramExit e = stopOf([&] { parseConfig(source, "VX.CFG"); });
    EXPECT_EQ(e.message, "doduv: VX.CFG: line 10: invalid number \"N\" (error 106)");
}

TEST_F(Reading, LongLinesStreamPastWithoutBeingHeld) {
    // Line 27 of 8 MB and a number run of 8 MB on line 4: only 5 and 32 bytes of them count.
    auto lines = withLine(withLine(defaultLines(), 27, std::string(8 << 20, 'A')), 4, std::string(8 << 20, '0'));
    const std::string bytes = fileOf(lines);
    PieceSource source(bytes, 65536);
    const Settings s = parseConfig(source, "VX.CFG");
    EXPECT_EQ(s, parseConfig(fileOf(withLine(defaultLines(), 4, "0")), "VX.CFG"));
    EXPECT_EQ(source.taken.size(), bytes.size());
}

}  // namespace
}  // namespace doduv::test
