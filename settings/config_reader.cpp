// The reading primitives treat the file as one stream: only the line end byte (CR, or
// LF in a file without CRs) ends a line, Ctrl-Z acts as the end of data (except to the
// character primitive, which returns it), and a file that ends early reads every
// missing value as at the end of data.
#include "settings/config_reader.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/pc_text.h"
#include "ending/program_exit.h"
#include "settings/setting_table.h"

namespace doduv {

namespace {

constexpr size_t textMax = 5;
constexpr size_t numberRunMax = 32;  // only this much of a number's run counts

class ConfigStream {
   public:
    ConfigStream(ByteSource& source, const std::string& fileName, LineEnd lineEnd)
        : source_(source), fileName_(fileName), eol_(lineEnd == LineEnd::lf ? '\n' : '\r') {}

    // What was consumed of the piece at hand; call once, when reading is done.
    void finish() { source_.consumed(piece_.substr(0, pos_)); }

    // In a reading by CRs, whether some LF consumed follows no CR.
    bool metLoneLineFeed() const { return metLoneLineFeed_; }

    // Past the line end; after a CR, the LF that follows it too.
    void skipLine() {
        consumeWhile([eol = eol_](uint8_t c) { return c != eol && c != endOfDataMark; });
        if (peek() != eol_) return;
        take();
        if (eol_ == '\r' && peek() == '\n') take();
    }

    std::string text() {
        std::string out;
        while (out.size() < textMax && !atEnd() && peek() != eol_) out += char(take());
        return out;
    }

    uint8_t character() {
        if (peek() < 0) return endOfDataMark;
        return take();
    }

    int16_t number() {
        consumeWhile([](uint8_t c) { return c <= 32 && c != endOfDataMark; });
        if (atEnd()) return 0;
        const int64_t line = lineEnds_ + 1;  // lines as a reader of the file counts them: each line end ends one
        std::string run;
        consumeWhile([](uint8_t c) { return c > 32; }, &run, numberRunMax);
        int64_t value = 0;
        if (!parseNumber(run, value)) {
            // Where a lone LF came before, a user's editor counts more lines than VX does.
            const char* counted =
                metLoneLineFeed_ ? "; lines counted as VX counts them, where a LF alone ends none" : "";
            failWithCode(malformedNumber,
                         fileName_ + ": line " + std::to_string(line) + ": invalid number \"" + run + "\"" + counted);
        }
        return int16_t(uint16_t(uint64_t(value) & 0xFFFF));
    }

   private:
    // The next byte without consuming it, or -1 at the end of the file.
    int peek() {
        if (pos_ == piece_.size() && !nextPiece()) return -1;
        return uint8_t(piece_[pos_]);
    }
    uint8_t take() {
        passed(piece_.substr(pos_++, 1));
        return uint8_t(piece_[pos_ - 1]);
    }
    // Every byte consumed passes here once, in order.
    void passed(std::string_view bytes) {
        lineEnds_ += std::count(bytes.begin(), bytes.end(), eol_);
        if (eol_ != '\r') return;
        for (const char c : bytes) {
            metLoneLineFeed_ = metLoneLineFeed_ || (c == '\n' && previous_ != '\r');
            previous_ = c;
        }
    }
    bool atEnd() {
        const int c = peek();
        return c < 0 || c == endOfDataMark;
    }

    bool nextPiece() {
        source_.consumed(piece_);
        piece_ = {};
        pos_ = 0;
        if (!ended_) piece_ = source_.next();
        ended_ = piece_.empty();
        return !ended_;
    }

    // Consumes bytes while they match, keeping the first keepMax of them in kept.
    template <typename Match>
    void consumeWhile(Match match, std::string* kept = nullptr, size_t keepMax = 0) {
        while (pos_ < piece_.size() || nextPiece()) {
            const auto from = piece_.begin() + std::ptrdiff_t(pos_);
            const auto stop = std::find_if_not(from, piece_.end(), [&](char c) { return match(uint8_t(c)); });
            if (kept && kept->size() < keepMax)
                kept->append(from, from + std::min(stop - from, std::ptrdiff_t(keepMax - kept->size())));
            passed(piece_.substr(pos_, size_t(stop - from)));
            pos_ = size_t(stop - piece_.begin());
            if (stop != piece_.end()) return;
        }
    }

    // An optional sign, then decimal digits or '$' and hex digits, within 32 bits.
    static bool parseNumber(std::string_view run, int64_t& value) {
        size_t i = 0;
        bool negative = false;
        if (i < run.size() && (run[i] == '+' || run[i] == '-')) negative = run[i++] == '-';
        const bool hex = i < run.size() && run[i] == '$';
        if (hex) ++i;
        if (i == run.size()) return false;
        const int64_t limit = hex ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
        int64_t magnitude = 0;
        for (; i < run.size(); ++i) {
            const char c = run[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            magnitude = magnitude * (hex ? 16 : 10) + digit;
            if (magnitude > limit) return false;
        }
        value = negative ? -magnitude : magnitude;
        return true;
    }

    ByteSource& source_;
    const std::string& fileName_;
    const char eol_;
    std::string_view piece_;
    size_t pos_ = 0;
    bool ended_ = false;
    int64_t lineEnds_ = 0;
    bool metLoneLineFeed_ = false;
    char previous_ = 0;  // the last byte consumed
};

// A row's value by its kind's reading primitive, then the line skip; entry, for an entry
// row, the entry it reads into. Inlined in both loops, so that walking the table adds no
// call per line.
[[gnu::always_inline]] inline void readValue(ConfigStream& in, Settings& s, const SettingRow& r, ExtColorEntry* entry) {
    switch (r.kind) {
        case SettingKind::number:
        case SettingKind::screenColor: numberIn(s, r) = in.number(); break;
        case SettingKind::flag: {
            const int16_t n = in.number();
            flagIn(s, r) = n == 1 || (r.ninesAreYes && n == ninesYes);
            break;
        }
        case SettingKind::character: characterIn(s, r) = in.character(); break;
        case SettingKind::extText: entry->ext = in.text(); break;
        case SettingKind::extColor: entry->color = in.number(); break;
    }
    in.skipLine();
}

class WholeText : public ByteSource {
   public:
    explicit WholeText(std::string_view bytes) : bytes_(bytes) {}
    std::string_view next() override { return std::exchange(bytes_, {}); }

   private:
    std::string_view bytes_;
};

}  // namespace

Settings parseConfig(std::string_view bytes, const std::string& fileName, LineEnd lineEnd, LineEnd* found) {
    WholeText source(bytes);
    return parseConfig(source, fileName, lineEnd, found);
}

Settings parseConfig(ByteSource& source, const std::string& fileName, LineEnd lineEnd, LineEnd* found) {
    ConfigStream in(source, fileName, lineEnd);
    Settings s;
    in.text();  // the version, not used
    in.skipLine();
    for (const SettingRow& r : settingRows) readValue(in, s, r, nullptr);
    for (int filler = 0; filler < fillerLineCount; ++filler) {
        in.character();  // the content plays no part
        in.skipLine();
    }
    for (int n = 1; n <= extColorCount; ++n)
        for (const SettingRow& r : entryRows) readValue(in, s, r, &s.entry(n));
    in.finish();
    s.entry(1).ext = dirEntryText;
    if (found) *found = lineEnd == LineEnd::crLf && in.metLoneLineFeed() ? LineEnd::mixed : lineEnd;
    return s;
}

}  // namespace doduv
