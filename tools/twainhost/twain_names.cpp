/*
 * Maps TWAIN constants to and from their names, using one fixed table per NameKind. Each entry
 * pairs a constant's value with its own identifier as text, and Table picks the table for a kind.
 * NameOf and ValueOf both search that table in order and take the first match. When nothing
 * matches, NameOf falls back to a decimal number and ValueOf to ParseNumber.
 */
#include "tools/twainhost/twain_names.h"

#include <strings.h>

#include <cstdlib>
#include <span>

#include "twain/twain_types.h"

namespace {

// One table entry. The value is unsigned so that constants of every width in the tables share one
// type.
struct Name {
    unsigned value;
    const char* name;
};

// Stringizes the constant, so the text is the identifier exactly as written, prefix included.
// ValueOf relies on that prefix ending at the first underscore.
#define NAME(constant) {constant, #constant}

constexpr Name kGroups[] = {NAME(DG_CONTROL), NAME(DG_IMAGE)};

constexpr Name kDats[] = {
    NAME(DAT_NULL),          NAME(DAT_CAPABILITY),    NAME(DAT_EVENT),
    NAME(DAT_IDENTITY),      NAME(DAT_PARENT),        NAME(DAT_PENDINGXFERS),
    NAME(DAT_SETUPMEMXFER),  NAME(DAT_SETUPFILEXFER), NAME(DAT_STATUS),
    NAME(DAT_USERINTERFACE), NAME(DAT_XFERGROUP),     NAME(DAT_IMAGEINFO),
    NAME(DAT_IMAGELAYOUT),   NAME(DAT_IMAGEMEMXFER),  NAME(DAT_IMAGENATIVEXFER),
    NAME(DAT_IMAGEFILEXFER), NAME(DAT_CIECOLOR),      NAME(DAT_GRAYRESPONSE),
    NAME(DAT_RGBRESPONSE),   NAME(DAT_JPEGCOMPRESSION), NAME(DAT_PALETTE8),
};

constexpr Name kMsgs[] = {
    NAME(MSG_NULL),       NAME(MSG_GET),         NAME(MSG_GETCURRENT),
    NAME(MSG_GETDEFAULT), NAME(MSG_GETFIRST),    NAME(MSG_GETNEXT),
    NAME(MSG_SET),        NAME(MSG_RESET),       NAME(MSG_QUERYSUPPORT),
    NAME(MSG_XFERREADY),  NAME(MSG_CLOSEDSREQ),  NAME(MSG_CLOSEDSOK),
    NAME(MSG_OPENDSM),    NAME(MSG_CLOSEDSM),    NAME(MSG_OPENDS),
    NAME(MSG_CLOSEDS),    NAME(MSG_USERSELECT),  NAME(MSG_DISABLEDS),
    NAME(MSG_ENABLEDS),   NAME(MSG_PROCESSEVENT), NAME(MSG_ENDXFER),
};

constexpr Name kReturns[] = {
    NAME(TWRC_SUCCESS), NAME(TWRC_FAILURE),     NAME(TWRC_CHECKSTATUS), NAME(TWRC_CANCEL),
    NAME(TWRC_DSEVENT), NAME(TWRC_NOTDSEVENT),  NAME(TWRC_XFERDONE),
};

constexpr Name kConditions[] = {
    NAME(TWCC_SUCCESS),        NAME(TWCC_BUMMER),         NAME(TWCC_LOWMEMORY),
    NAME(TWCC_NODS),           NAME(TWCC_MAXCONNECTIONS), NAME(TWCC_OPERATIONERROR),
    NAME(TWCC_BADCAP),         NAME(TWCC_BADPROTOCOL),    NAME(TWCC_BADVALUE),
    NAME(TWCC_SEQERROR),       NAME(TWCC_BADDEST),
};

constexpr Name kCaps[] = {
    NAME(CAP_XFERCOUNT),        NAME(ICAP_COMPRESSION),    NAME(ICAP_PIXELTYPE),
    NAME(ICAP_UNITS),           NAME(ICAP_XFERMECH),       NAME(CAP_SUPPORTEDCAPS),
    NAME(CAP_PAPERDETECTABLE),  NAME(CAP_UICONTROLLABLE),  NAME(ICAP_IMAGEFILEFORMAT),
    NAME(ICAP_PHYSICALWIDTH),   NAME(ICAP_PHYSICALHEIGHT), NAME(ICAP_XRESOLUTION),
    NAME(ICAP_YRESOLUTION),     NAME(ICAP_BITORDER),       NAME(ICAP_PIXELFLAVOR),
    NAME(ICAP_PLANARCHUNKY),    NAME(ICAP_BITDEPTH),
};

constexpr Name kConTypes[] = {NAME(TWON_ARRAY), NAME(TWON_ENUMERATION), NAME(TWON_ONEVALUE),
                              NAME(TWON_RANGE)};

constexpr Name kItemTypes[] = {
    NAME(TWTY_INT8),  NAME(TWTY_INT16), NAME(TWTY_INT32), NAME(TWTY_UINT8), NAME(TWTY_UINT16),
    NAME(TWTY_UINT32), NAME(TWTY_BOOL), NAME(TWTY_FIX32), NAME(TWTY_FRAME), NAME(TWTY_STR32),
};

#undef NAME

// Every NameKind has a case. The trailing empty span is reached only for a value outside the
// enumeration; then NameOf prints a number and ValueOf goes straight to ParseNumber.
std::span<const Name> Table(NameKind kind) {
    switch (kind) {
        case NameKind::kGroup:
            return kGroups;
        case NameKind::kDat:
            return kDats;
        case NameKind::kMsg:
            return kMsgs;
        case NameKind::kReturn:
            return kReturns;
        case NameKind::kCondition:
            return kConditions;
        case NameKind::kCap:
            return kCaps;
        case NameKind::kConType:
            return kConTypes;
        case NameKind::kItemType:
            return kItemTypes;
    }
    return {};
}

}  // namespace

std::string NameOf(NameKind kind, unsigned value) {
    for (const Name& n : Table(kind)) {
        if (n.value == value) return n.name;
    }
    return std::to_string(value);
}

std::optional<unsigned> ValueOf(NameKind kind, std::string_view text) {
    for (const Name& n : Table(kind)) {
        std::string_view name = n.name;
        // The bare name is everything after the first underscore. With no underscore, find gives
        // npos, npos + 1 wraps to 0, and the whole name is taken.
        std::string_view bare = name.substr(name.find('_') + 1);
        // The full name must match exactly, the bare one in any case. The size check stops
        // strncasecmp from matching a prefix, so "get" finds MSG_GET and not MSG_GETCURRENT.
        if (text == name || (text.size() == bare.size() &&
                             strncasecmp(text.data(), bare.data(), bare.size()) == 0)) {
            return n.value;
        }
    }
    return ParseNumber(text);
}

std::optional<unsigned> ParseNumber(std::string_view text) {
    // Copied because strtoll needs a null-terminated string, and a string_view need not be one.
    std::string s(text);
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    // Base 0 lets strtoll read a 0x prefix as hexadecimal and a leading 0 as octal.
    long long number = std::strtoll(s.c_str(), &end, 0);
    // Any trailing character rejects the text. A negative number in range wraps on the cast, so -1
    // becomes 0xFFFFFFFF.
    if (*end != '\0' || number < -32768 || number > 0xFFFFFFFFLL) return std::nullopt;
    return static_cast<unsigned>(number);
}
