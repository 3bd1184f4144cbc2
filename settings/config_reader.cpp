// The reading primitives treat the file as one stream: only CR ends a line, Ctrl-Z
// acts as the end of data (except to the character primitive, which returns it),
// and a file that ends early reads every missing value as at the end of data.
#include "settings/config_reader.h"

#include <algorithm>
#include <cstdint>

#include "screen/program_exit.h"

namespace doduv {

namespace {

constexpr char ctrlZ = 26;
constexpr size_t textMax = 5;
constexpr size_t numberRunMax = 32;  // only this much of a number's run counts

class ConfigStream {
   public:
    ConfigStream(std::string_view bytes, const std::string& fileName) : data_(bytes), fileName_(fileName) {}

    void skipLine() {
        while (!atEnd()) {
            const char c = data_[pos_++];
            if (c == '\r') {
                if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
                return;
            }
        }
    }

    std::string text() {
        std::string out;
        while (out.size() < textMax && !atEnd() && data_[pos_] != '\r') out += data_[pos_++];
        return out;
    }

    uint8_t character() {
        if (pos_ >= data_.size()) return uint8_t(ctrlZ);
        return uint8_t(data_[pos_++]);
    }

    int16_t number() {
        while (!atEnd() && uint8_t(data_[pos_]) <= 32) ++pos_;
        if (atEnd()) return 0;
        const size_t start = pos_;
        while (pos_ < data_.size() && uint8_t(data_[pos_]) > 32) ++pos_;
        const std::string_view run = data_.substr(start, std::min(pos_ - start, numberRunMax));
        int64_t value = 0;
        if (!parseNumber(run, value)) reportMalformed(start, run);
        return int16_t(uint16_t(uint64_t(value) & 0xFFFF));
    }

   private:
    bool atEnd() const { return pos_ >= data_.size() || data_[pos_] == ctrlZ; }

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

    [[noreturn]] void reportMalformed(size_t start, std::string_view run) const {
        // Lines as a reader of the file counts them: each CR ends one.
        const auto line = 1 + std::count(data_.begin(), data_.begin() + std::ptrdiff_t(start), '\r');
        failWithCode(malformedNumber,
                     fileName_ + " line " + std::to_string(line) + ": invalid number \"" + std::string(run) + "\"");
    }

    std::string_view data_;
    const std::string& fileName_;
    size_t pos_ = 0;
};

}  // namespace

Settings parseConfig(std::string_view bytes, const std::string& fileName) {
    ConfigStream in(bytes, fileName);
    Settings s;
    auto number = [&in] {
        const int16_t n = in.number();
        in.skipLine();
        return n;
    };
    auto character = [&in] {
        const uint8_t c = in.character();
        in.skipLine();
        return c;
    };

    in.text();  // the version, not used
    in.skipLine();
    for (int16_t* color : {&s.reservedColor, &s.pauseColor, &s.borderColor, &s.normalColor, &s.highlightColor,
                           &s.sizeColor, &s.dateColor, &s.timeColor})
        *color = number();
    s.sortKey = character();
    s.dirFormat = character();
    for (bool* flag : {&s.screenPausing, &s.screenClearing, &s.separateDirs, &s.sortDescending, &s.showHidden})
        *flag = number() == 1;
    const int16_t direct = number();
    s.directWrites = direct == 1 || direct == 9999;
    s.snowChecking = number() == 1;
    for (int filler = 19; filler <= 26; ++filler) character();
    for (ExtColorEntry& e : s.extColors) {
        e.ext = in.text();
        in.skipLine();
        e.color = number();
    }
    s.entry(1).ext = dirEntryText;
    return s;
}

}  // namespace doduv
