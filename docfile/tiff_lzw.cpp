#include "docfile/tiff_lzw.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kClear = 256;
constexpr int kEndOfInformation = 257;
constexpr int kFirstCode = 258;
constexpr int kMaxWidth = 12;
constexpr int kTableSize = 4096;
// The encoder starts over one code before the table is full, as TIFF readers expect.
constexpr int kEncoderLimit = kTableSize - 2;
constexpr int kHashBits = 13;
constexpr uint32_t kHashSize = 1u << kHashBits;

// Codes into room made beforehand, 32 bits at a time.
class BitWriter {
public:
    explicit BitWriter(uint8_t* at) : out(at) {}
    void Put(uint32_t code, int width) {
        acc = acc << width | code;
        count += width;
        if (count >= 32) {
            count -= 32;
            const auto word = static_cast<uint32_t>(acc >> count);
            out[0] = static_cast<uint8_t>(word >> 24);
            out[1] = static_cast<uint8_t>(word >> 16);
            out[2] = static_cast<uint8_t>(word >> 8);
            out[3] = static_cast<uint8_t>(word);
            out += 4;
        }
    }
    // Writes the bits left, the last byte padded with zeros; returns the end of the output.
    uint8_t* Flush() {
        while (count >= 8) {
            count -= 8;
            *out++ = static_cast<uint8_t>(acc >> count);
        }
        if (count > 0) *out++ = static_cast<uint8_t>(acc << (8 - count));
        count = 0;
        return out;
    }

private:
    uint8_t* out;
    uint64_t acc = 0;
    int count = 0;
};

// Keys are (prefix code, byte) in the low 20 bits and the table's generation above them, so
// that starting the table over makes every slot free without clearing it.
constexpr int kGenerationShift = 20;
constexpr uint32_t kGenerations = 1u << (32 - kGenerationShift);

}  // namespace

// Open addressing on the keys; a slot whose key is of another generation is free.
struct LzwEncoder::Table {
    uint32_t keys[kHashSize];
    uint16_t codes[kHashSize];
    uint32_t generation = 0;
    void Clear() {
        if (++generation == kGenerations) {
            std::memset(keys, 0, sizeof keys);
            generation = 1;
        }
    }
};

LzwEncoder::LzwEncoder() : table(new Table) { std::memset(table->keys, 0, sizeof table->keys); }
LzwEncoder::~LzwEncoder() = default;

void LzwEncoder::Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    // At most one code of 12 bits per byte, a clear code per table's worth, and the first
    // clear, the last code and the end.
    const size_t codes = size + size / (kEncoderLimit - kFirstCode) + 4;
    const size_t start = out.size();
    out.resize(start + (codes * kMaxWidth + 7) / 8 + 8);
    BitWriter writer(out.data() + start);
    Table& t = *table;
    int width = 9;
    int next = kFirstCode;
    writer.Put(kClear, width);
    t.Clear();
    uint32_t generation = t.generation << kGenerationShift;
    auto grow = [&] {
        ++next;
        if (next == kEncoderLimit) {
            writer.Put(kClear, width);
            t.Clear();
            generation = t.generation << kGenerationShift;
            next = kFirstCode;
            width = 9;
        } else if (next == 1 << width) {
            ++width;
        }
    };
    if (size > 0) {
        uint32_t prefix = data[0];
        for (size_t i = 1; i < size; ++i) {
            const uint32_t key = generation | prefix << 8 | data[i];
            uint32_t slot = (key * 2654435761u) >> (32 - kHashBits);
            while (t.keys[slot] != key && (t.keys[slot] & ~0xFFFFFu) == generation)
                slot = (slot + 1) & (kHashSize - 1);
            if (t.keys[slot] == key) {
                prefix = t.codes[slot];
                continue;
            }
            writer.Put(prefix, width);
            t.keys[slot] = key;
            t.codes[slot] = static_cast<uint16_t>(next);
            grow();
            prefix = data[i];
        }
        writer.Put(prefix, width);
        // A reader adds a table entry for this last code too, and may widen before the end.
        grow();
    }
    writer.Put(kEndOfInformation, width);
    out.resize(static_cast<size_t>(writer.Flush() - out.data()));
}

namespace {

// One entry per code, its fields side by side so that a string's walk touches one line each.
struct LzwEntry {
    uint16_t prefix;  // the code of the string without its last byte
    uint16_t length;
    uint8_t suffix;   // its last byte
    uint8_t first;    // its first byte
};

// Writes the string of `code` at `out` (which has room for its length).
void Emit(const LzwEntry* e, int code, uint8_t* out) {
    for (int i = e[code].length - 1; i > 0; --i) {
        out[i] = e[code].suffix;
        code = e[code].prefix;
    }
    out[0] = e[code].suffix;
}

// A string of a whole-strip decode: where in the strip it was first written, and its length.
struct StripString {
    uint32_t at;
    uint32_t length;
};

// Copies the string at `from` to `to`, further on in the same buffer. Sixteen bytes at a
// time, which may write up to 15 scratch bytes past its end, when the two are at least that
// far apart; byte by byte otherwise, so that a string that repeats its own start comes out
// right.
inline void CopyString(uint8_t* to, const uint8_t* from, size_t length) {
    if (to - from >= 16) {
        std::memcpy(to, from, 16);
        for (size_t i = 16; i < length; i += 16) std::memcpy(to + i, from + i, 16);
    } else {
        for (size_t i = 0; i < length; ++i) to[i] = from[i];
    }
}

}  // namespace

struct LzwDecoder::Table {
    LzwEntry entries[kTableSize];
    StripString strings[kTableSize + 1];
};

LzwDecoder::LzwDecoder() : table(new Table) {
    for (int i = 0; i < 256; ++i)
        table->entries[i] = {0, 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
}
LzwDecoder::~LzwDecoder() = default;

void LzwDecoder::Reset() {
    bits = 0;
    bitCount = 0;
    width = 9;
    nextCode = kFirstCode;
    oldCode = -1;
    ended = false;
    pending.clear();
    pendingPos = 0;
}

bool LzwDecoder::Decode(StripInput& in, uint8_t* out, size_t n) {
    if (pendingPos < pending.size()) {
        size_t step = std::min(n, pending.size() - pendingPos);
        std::memcpy(out, pending.data() + pendingPos, step);
        pendingPos += step;
        out += step;
        n -= step;
    }
    if (n > 0 && ended) return false;
    // The state lives in locals while codes are decoded: stores through `out` could otherwise
    // alias every field and force reloads.
    Table& t = *table;
    uint64_t acc = bits;
    int count = bitCount, w = width, next = nextCode, old = oldCode;
    bool ok = true;
    while (n > 0) {
        if (count < w) {
            in.FillBits(acc, count);
            if (count < w) {
                ok = false;
                break;
            }
        }
        count -= w;
        const int code = static_cast<int>(acc >> count) & ((1 << w) - 1);
        if (code == kEndOfInformation) {
            ended = true;
            ok = false;
            break;
        }
        if (code == kClear) {
            w = 9;
            next = kFirstCode;
            old = -1;
            continue;
        }
        if (old < 0) {
            if (code >= 256) {  // a string code before any string was built
                ok = false;
                break;
            }
        } else if (code > next || (code == next && next >= kTableSize)) {
            ok = false;
            break;
        } else if (next < kTableSize) {
            // The new entry is the previous string plus the first byte of this one (of itself
            // when the code is the one just being defined).
            const LzwEntry& previous = t.entries[old];
            t.entries[next] = {static_cast<uint16_t>(old), static_cast<uint16_t>(previous.length + 1),
                               code == next ? previous.first : t.entries[code].first, previous.first};
            ++next;
            if (next == (1 << w) - 1 && w < kMaxWidth) ++w;
        }
        old = code;
        const size_t length = t.entries[code].length;
        if (length == 1) {
            *out++ = t.entries[code].suffix;
            --n;
        } else if (length <= n) {
            Emit(t.entries, code, out);
            out += length;
            n -= length;
        } else {
            pending.resize(length);
            Emit(t.entries, code, pending.data());
            std::memcpy(out, pending.data(), n);
            pendingPos = n;
            n = 0;
        }
    }
    bits = acc;
    bitCount = count;
    width = w;
    nextCode = next;
    oldCode = old;
    return ok;
}

size_t LzwDecoder::DecodeStrip(StripInput& in, size_t n) {
    n = std::min(n, kMaxLzwStrip);
    strip.resize(kStripLead + n + 16);
    uint8_t* const base = strip.data();
    // Every code names a string in the buffer, the one-byte ones included: no case for them.
    StripString* strings = table->strings;
    for (int i = 0; i < 256; ++i) {
        base[i] = static_cast<uint8_t>(i);
        strings[i] = {static_cast<uint32_t>(i), 1};
    }
    uint64_t acc = 0;
    int count = 0, w = 9, mask = (1 << 9) - 1, next = kFirstCode;
    bool started = false;  // a string has been written since the last clear code
    const size_t end = kStripLead + n;
    size_t pos = kStripLead, oldAt = 0, oldLength = 0;
    while (pos < end) {
        if (count < w) {
            in.FillBits(acc, count);
            if (count < w) break;
        }
        count -= w;
        const int code = static_cast<int>(acc >> count) & mask;
        // The rare codes in one test: clear, end of information, beyond the table, and the
        // first code after a clear.
        if (static_cast<unsigned>(code - kClear) < 2 || code > next || !started) [[unlikely]] {
            if (code == kClear) {
                w = 9;
                mask = (1 << 9) - 1;
                next = kFirstCode;
                started = false;
                continue;
            }
            // The end, a code beyond the table, or a string code before any string was built.
            if (code == kEndOfInformation || code > next || (!started && code >= 256)) break;
            if (!started) {
                started = true;
                base[pos] = static_cast<uint8_t>(code);
                oldAt = pos++;
                oldLength = 1;
                continue;
            }
        }
        // The previous string plus the first byte of this one: in the strip, the previous
        // string and the byte behind it. A code that is the one being defined finds itself
        // here. With the table full the entry goes to the spare slot behind it.
        strings[next] = {static_cast<uint32_t>(oldAt), static_cast<uint32_t>(oldLength + 1)};
        if (next < kTableSize) {
            ++next;
            if (next == mask && w < kMaxWidth) mask = (1 << ++w) - 1;
        }
        const StripString string = strings[code];
        oldLength = std::min<size_t>(string.length, end - pos);
        CopyString(base + pos, base + string.at, oldLength);
        oldAt = pos;
        pos += oldLength;
    }
    return pos - kStripLead;
}

void ApplyPredictor(uint8_t* row, size_t size, int samples) {
    for (size_t i = size; i-- > static_cast<size_t>(samples);)
        row[i] = static_cast<uint8_t>(row[i] - row[i - samples]);
}

void UndoPredictor(uint8_t* row, size_t size, int samples) {
    for (size_t i = static_cast<size_t>(samples); i < size; ++i)
        row[i] = static_cast<uint8_t>(row[i] + row[i - samples]);
}
