// Reading VX.CFG's 86 lines into a Settings record by the lister's own reading
// primitives: line skip, 5-character text, character, and number ('$' for hex); each
// setting's line by the primitive of its row's kind (setting_table).
// The record returned already has entry 1's text set to "<DIR>", as after every load.
#pragma once

#include <string>
#include <string_view>

#include "settings/settings.h"

namespace doduv {

// What ends a line. The lister's files end each line with CR LF, and there a lone LF is
// no line end; a file with no CR at all (CR LF turned to LF by a tool) is read by its LFs.
// mixed is read as crLf, but some line that a user sees ends in a lone LF, which the
// lister takes for a byte like any other.
enum class LineEnd { crLf, lf, mixed };

// Which line end the bytes reading may look at call for, given in pieces: LF only when
// none of them is a CR and at least one is an LF. A CR settles it.
class LineEndScan {
   public:
    void add(std::string_view piece) {
        sawCr_ = sawCr_ || piece.find('\r') != std::string_view::npos;
        sawLf_ = sawLf_ || piece.find('\n') != std::string_view::npos;
    }
    bool settled() const { return sawCr_; }
    LineEnd lineEnd() const { return !sawCr_ && sawLf_ ? LineEnd::lf : LineEnd::crLf; }

   private:
    bool sawCr_ = false, sawLf_ = false;
};

// Hands the reader its bytes a piece at a time; an empty piece is the end of the file.
// A piece stays valid until the next call. The reader hands back, in order, every byte
// it consumed, so a source can keep what a later save must find still there.
class ByteSource {
   public:
    virtual ~ByteSource() = default;
    virtual std::string_view next() = 0;
    virtual void consumed(std::string_view) {}
};

// Stops the program with malformedNumber when a number line does not hold a number,
// reported as "<fileName>: line N: ...". Asks for no piece beyond the one that ends
// line 86, and holds no more than one piece and 32 bytes of a number, however long a line is.
// found, when given, gets the line end as read: lineEnd, or mixed where a reading by CRs
// met a lone LF, whether it passed over it or a value (an extension, sortKey) holds it.
Settings parseConfig(ByteSource& in, const std::string& fileName, LineEnd lineEnd = LineEnd::crLf,
                     LineEnd* found = nullptr);
Settings parseConfig(std::string_view bytes, const std::string& fileName, LineEnd lineEnd = LineEnd::crLf,
                     LineEnd* found = nullptr);

}  // namespace doduv
